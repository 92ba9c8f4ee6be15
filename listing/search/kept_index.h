// An index already in place that a run over the same tree keeps untouched.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

struct KeptIndex {
  std::vector<std::string> files;  // full paths of the index's files
  size_t entries = 0;
};

// The index whose head lies at `pathStart` + ".js", when the head names
// `fingerprint` and every file it names is there. The files are looked for in
// `outputFolder`, the run's held descriptor of the output folder, by their
// names (`nameStart` + "-e0.js", ...), or by their paths when it is -1.
std::optional<KeptIndex> FindKeptIndex(const std::string& pathStart, const std::string& nameStart,
                                       int outputFolder, std::string_view fingerprint);

}  // namespace tavolin
