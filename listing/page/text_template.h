// The text templates built into the program: 217 the settings page, 223 the
// style sheet.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

// The usable text between "<VORNAT>" and "</VORNAT>", line ends as LF, trimmed;
// empty when the program holds no template of that number.
std::string LoadTextTemplate(int number);

// The usable part of a raw template text, as LoadTextTemplate takes it.
std::string TemplateText(std::string_view raw);

}  // namespace tavolin
