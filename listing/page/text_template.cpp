#include "listing/page/text_template.h"

#include <string_view>

#include "base/text.h"
#include "listing/page/built_in_templates.h"

namespace tavolin {

std::string LoadTextTemplate(int number) { return TemplateText(BuiltInTemplate(number)); }

std::string TemplateText(std::string_view text) {
  // The end marker is cut first, so a start marker after it does not count.
  if (const size_t end = text.find("</VORNAT>"); end != std::string_view::npos) {
    text = text.substr(0, end);
  }
  constexpr std::string_view kStart = "<VORNAT>";
  if (const size_t start = text.find(kStart); start != std::string_view::npos) {
    text = text.substr(start + kStart.size());
  }
  std::string out(text);
  ReplaceAll(out, "\r\n", "\n");
  return Trim(out);
}

}  // namespace tavolin
