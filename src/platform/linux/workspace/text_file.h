#pragma once

// Reading the small text files of the system (desktop entries, icon theme indexes, os-release).

#include <cstddef>
#include <optional>
#include <string>

namespace quorl {

// The whole contents of a regular file of at most `limit` bytes; absent when it cannot be read,
// is not a regular file or is larger.
std::optional<std::string> readTextFile(const std::string& path, std::size_t limit = 1 << 20);

}  // namespace quorl
