/*
 * Recognises the command links of the settings page. CommandOfAddress takes the address apart from
 * the left: scheme, "//", host and slash, then looks up the whole remainder in kCommandNames. The
 * first step that fails ends it without a command. A command found is returned as a view of the
 * table's entry, not of the address, so it stays valid when the address is gone.
 */
#include "ui/logic/settings/command_address.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace tavolin {
namespace {

// The size has to match the list. A larger one would leave empty names at the end, and an address
// with nothing after the host's slash would then count as a command.
constexpr std::array<std::string_view, 71> kCommandNames = {
    "helpme1",       "helpme2",      "helpme3",   "helpme4",     "helpme5",    "helpme6",
    "helpme7",       "selectfolder", "subfolder", "includes",    "excludes",   "syshid",
    "sortfiles",     "sortfolders",  "mode",      "wtable",      "walign",     "wsize",
    "wfile",         "wdate",        "wcustom",   "colorder",    "summary",    "header",
    "linkfiles",     "linkprefix",   "linkhome",  "linkurl",     "linktop",    "linkup",
    "convertspaces", "converturi",   "convertfn", "dateformat",  "foldersize", "createdate",
    "sizeunit",      "sizets",       "maintitle", "foldertitle", "hometext",   "roottext",
    "uptext",        "colsize",      "colfile",   "coldate",     "coldesc",    "texttotal",
    "textin",        "textfile",     "fontfam",   "fontsize",    "textcolor",  "backcolor",
    "linecolor",     "h1color",      "h2color",   "h3color",     "h1size",     "h2size",
    "h3size",        "externcss",    "gridnth",   "lines",       "linkcolor",  "hovercolor",
    "flcolor",       "fscolor",      "json",      "filter",      "modern",
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// The scheme of an absolute address, empty when there is none.
std::string_view SchemeOf(std::string_view address) {
  // The first colon decides: "/a:b" has no scheme, because "/" is not allowed before it.
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = address.substr(0, colon);
  const bool well_formed = std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  });
  return well_formed ? scheme : std::string_view{};
}

}  // namespace

std::span<const std::string_view> CommandNames() { return kCommandNames; }

std::optional<std::string_view> CommandOfAddress(std::string_view address) {
  const std::string_view scheme = SchemeOf(address);
  // An empty scheme ends here too, so the "+ 1" below always skips a colon that is there.
  if (!EqualsNoCase(scheme, "http")) return std::nullopt;
  std::string_view rest = address.substr(scheme.size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  const size_t path_start = rest.find('/');
  if (path_start == std::string_view::npos) return std::nullopt;
  // Everything up to the slash is compared, so a port or a user name, as in "tavolin.invalid:80",
  // makes it a different host.
  if (!EqualsNoCase(rest.substr(0, path_start), kCommandHost)) return std::nullopt;
  const std::string_view name = rest.substr(path_start + 1);
  // The remainder has to equal a name in full: "mode" is found, while "Mode", "mode/" and
  // "mode?x=1" are not.
  const auto found = std::find(kCommandNames.begin(), kCommandNames.end(), name);
  if (found == kCommandNames.end()) return std::nullopt;
  return *found;
}

}  // namespace tavolin
