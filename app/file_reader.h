// Reads a whole regular file; never opens FIFOs or devices for long.
#pragma once

#include <string>

namespace tavolin {

enum class ReadResult { kRead, kMissing, kUnreadable };

// Appends the file's bytes to `bytes`. A folder, a device or a FIFO is
// unreadable (opened without blocking and refused at once).
ReadResult ReadRegularFile(const std::string& path, std::string& bytes);

}  // namespace tavolin
