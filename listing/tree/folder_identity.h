// What makes a folder the same folder whatever path leads to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavolin {

struct FolderIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
  size_t operator()(const FolderIdentity& identity) const {
    return std::hash<uint64_t>{}(identity.Inode * 0x9E3779B97F4A7C15ull ^ identity.Device);
  }
};

}  // namespace tavolin
