// The table of user-interface texts, filled from a language file.
#pragma once

#include <array>
#include <string>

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

// Loads a language file (UTF-16 LE, with or without byte-order mark, or UTF-8
// with byte-order mark). Returns false only when the file cannot be opened.
bool LoadLanguageFile(const std::string& path, CLanguageTable& table);

}  // namespace tavolin
