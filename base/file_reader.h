// Reads a whole regular file; never opens FIFOs or devices for long.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace tavolin {

enum class ReadResult { kRead, kMissing, kUnreadable };

// Appends the file's bytes to `bytes`. A folder, a device or a FIFO is
// unreadable (opened without blocking and refused at once), and so is a file
// longer than `max_bytes`.
ReadResult ReadRegularFile(const std::string& path, std::string& bytes,
                           size_t max_bytes = std::numeric_limits<size_t>::max());

}  // namespace tavolin
