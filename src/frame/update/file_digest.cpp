/*
 * Hashes a file with OpenSSL's EVP interface in 64 KiB pieces, so a large installer never has to
 * fit in memory.
 */
#include "frame/update/file_digest.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <vector>

namespace jvt {

std::optional<std::string> gf_sha256OfFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> chunk(1 << 16);
    // The last read usually comes up short and ends the loop, yet its bytes still count: 70000
    // bytes are hashed as 65536 and then 4464.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(in.gcount())) != 1)
            return std::nullopt;
    }
    // Reaching the end sets only eofbit and failbit; badbit means a read error, and the digest of
    // a partly read file must not be returned.
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

} // namespace jvt
