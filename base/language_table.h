// The table of user-interface texts, filled from a language file.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavolin {

class CLanguageTable {
 public:
  static constexpr int kSize = 2000;

  // Entry n, 0 <= n < kSize; empty when the language file does not define it.
  const std::string& Text(int n) const;
  void Set(int n, std::string text);
  void Clear();

 private:
  std::array<std::string, kSize> entries_;
};

// What an entry that names a web address other than the allowed ones becomes.
inline constexpr const char* kInvalidAddressText = "ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE";

// True when `text` is, as a whole, an address on one of the allowed hosts: it
// begins with an allowed address, which ends there or goes on with a path,
// query or fragment, and holds no blank, control character, quote, angle
// bracket or backslash. The loader's own test only asks whether a line
// contains an allowed address; an address written into a page or opened must
// pass this one too.
bool IsAllowedAddress(std::string_view text);

// Loads a language file (UTF-16 LE, with or without byte-order mark, or UTF-8
// with byte-order mark). Returns false only when the file cannot be opened.
bool LoadLanguageFile(const std::string& path, CLanguageTable& table);

}  // namespace tavolin
