#pragma once
// The identity of a file or folder on this machine (the same identity for
// every path that leads to it, links followed), so that a walk can tell a
// folder it has already been in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace jvt::platform {

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

// Empty when the path leads nowhere.
std::optional<FileIdentity> gf_fileIdentity(const std::filesystem::path& path);

} // namespace jvt::platform
