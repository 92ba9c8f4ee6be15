/*
 * Turns a help entry into a single call on the desktop services. ResolveHelp sorts the entry's
 * text into a kind of target, and the switch hands the target's text to the service for that kind.
 */
#include "ui/web/help_opener.h"

#include <string>

#include "base/language_table.h"
#include "base/text.h"
#include "ui/logic/files/help_pages.h"
#include "ui/ui_services.h"

namespace tavolin {
namespace {

constexpr int kHelpCaptionEntry = 18;
constexpr int kMissingPageEntry = 780;

}  // namespace

void OpenHelp(int entry, const CLanguageTable& lang, std::string_view program_folder,
              UiServices& services) {
  const HelpTarget target = ResolveHelp(lang.Text(entry), program_folder);
  switch (target.kind) {
    case HelpTarget::Kind::kBundledPage:
      services.OpenLocalFile(target.text);
      return;
    case HelpTarget::Kind::kWebAddress:
      services.OpenAddress(target.text);
      return;
    case HelpTarget::Kind::kMissingPage: {
      std::string message = lang.Text(kMissingPageEntry);
      // The name is put in by text replacement on a local copy, so the entry is never interpreted
      // as a printf format.
      ReplaceAll(message, "%s", target.text);
      services.ShowInformation(lang.Text(kHelpCaptionEntry), message);
      return;
    }
  }
}

}  // namespace tavolin
