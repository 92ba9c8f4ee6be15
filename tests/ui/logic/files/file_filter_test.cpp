/*
 * Checks two text rules with tables of input and result: turning a filter list from the language
 * texts into dialog filters, and telling which addresses count as web addresses.
 */
#include "ui/logic/files/file_filter.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

TEST(DialogNameFilters, LanguageFormToDialogForm) {
  struct Case {
    const char* language;
    std::vector<std::string> dialog;
  };
  // Descriptions and patterns alternate between bars. The patterns replace any bracketed list in
  // the description, with blanks for semicolons, and "*.*" becomes "*". An entry lacking a
  // description or a usable pattern gives no filter.
  const Case cases[] = {
      {"Tavolin projects (*.kelo)|*.kelo|All files (*.*)|*.*||",
       {"Tavolin projects (*.kelo)", "All files (*)"}},
      {"Web pages (*.html;*.htm)|*.html;*.htm|All files (*.*)|*.*||",
       {"Web pages (*.html *.htm)", "All files (*)"}},
      {"Webseiten|*.html; *.htm||", {"Webseiten (*.html *.htm)"}},
      {"Projects|*.kelo||Ignored|*.x||", {"Projects (*.kelo)"}},  // "||" ends the list
      {"No patterns||Projects|*.kelo||", {}},
      {"Lonely description", {}},
      {"||||", {}},
      {"", {}},
      {"|*.kelo||", {}},
      {"Odd|;;||", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DialogNameFilters(c.language), c.dialog) << c.language;
}

TEST(IsWebAddress, OnlyHttpAndHttpsWithAHost) {
  struct Case {
    const char* address;
    bool web;
  };
  // The scheme may be in either case, a host must follow the two slashes, and a blank or line
  // break is refused even in the path.
  const Case cases[] = {
      {"https://tavolin.example.com/download/", true},
      {"HTTP://tavolin.example.com", true},
      {"http://", false},
      {"https:///path", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:x@example.com", false},
      {"ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE", false},
      {"https://a.example/ b", false},
      {"https://a.example/\nb", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

}  // namespace
}  // namespace tavolin
