// Parses arbitrary bytes as a settings file, checks that an unchanged document
// writes back byte for byte, then sets keys and reads them back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tavolin::SettingsFile;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SettingsFile file = SettingsFile::Parse(bytes, SettingsFile::Encoding::kUtf8);
  if (file.Serialize() != bytes) __builtin_trap();

  (void)file.Get("OUTPUT", "TITLE");
  file.Set("OUTPUT", "TITLE", "index");
  file.Set("output", "NEWKEY", " spaced ");
  file.Set("FRESH", "K", "v\r\nw");
  const SettingsFile again = SettingsFile::Parse(file.Serialize(), SettingsFile::Encoding::kUtf8);
  if (again.Get("Output", "title") != "index") __builtin_trap();
  if (again.Get("OUTPUT", "newkey") != "spaced") __builtin_trap();
  if (again.Get("fresh", "k") != "v  w") __builtin_trap();
  return 0;
}
