#pragma once
// The SHA-256 digest of a file, for checking a downloaded installer against
// the digest the version file publishes.
#include <filesystem>
#include <optional>
#include <string>

namespace jvt {

// 64 lower-case hex digits; nothing when the file cannot be read.
std::optional<std::string> gf_sha256OfFile(const std::filesystem::path& file);

} // namespace jvt
