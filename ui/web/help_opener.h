// Opens the help that a help entry of the language file names (see
// ui/logic/help_pages.h) through the desktop services.
#pragma once

#include <string_view>

namespace tavolin {

class CLanguageTable;
class UiServices;

// A bundled page opens as a local file in its default program, a web address
// in the browser; a page that is not installed is named in a message.
void OpenHelp(int entry, const CLanguageTable& lang, std::string_view program_folder,
              UiServices& services);

}  // namespace tavolin
