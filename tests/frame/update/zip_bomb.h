#pragma once
// A small zip archive whose one entry unpacks to a great many zero bytes,
// written without ever holding them: one deflated megabyte of zeros, ended by
// a full flush so that it stands alone, repeated, then an empty last block.
// The archive may claim the true size or a small one (a lying header).
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace jvt::test {

inline void writeZipBomb(const std::filesystem::path& file, const std::string& entryName, std::uint32_t megabytes,
                         bool claimTrueSize = true)
{
    const std::vector<unsigned char> zeros(1u << 20, 0);
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> block(1u << 16), last(64);
    z.next_in = const_cast<unsigned char*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    deflate(&z, Z_FULL_FLUSH);
    block.resize(block.size() - z.avail_out);
    z.next_out = last.data();
    z.avail_out = static_cast<uInt>(last.size());
    deflate(&z, Z_FINISH);
    last.resize(last.size() - z.avail_out);
    deflateEnd(&z);

    const uLong crcOfOne = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
    uLong whole = crc32(0, nullptr, 0);
    for (std::uint32_t i = 0; i < megabytes; ++i) whole = crc32_combine(whole, crcOfOne, static_cast<z_off_t>(zeros.size()));
    const auto crc = static_cast<std::uint32_t>(whole);
    const std::uint32_t packed = static_cast<std::uint32_t>(block.size() * megabytes + last.size());
    const std::uint32_t size = claimTrueSize ? megabytes * (1u << 20) : 1000u;

    std::string out;
    auto u16 = [&out](std::uint32_t v) { out += static_cast<char>(v & 0xff); out += static_cast<char>((v >> 8) & 0xff); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xffff); u16(v >> 16); };
    auto header = [&](bool central) {
        u32(central ? 0x02014b50 : 0x04034b50);
        if (central) u16(20);                 // made by
        u16(20); u16(0); u16(8);              // needed, flags, deflate
        u16(0); u16(0x21);                    // time, date
        u32(crc); u32(packed); u32(size);
        u16(static_cast<std::uint32_t>(entryName.size())); u16(0);
        if (central) { u16(0); u16(0); u16(0); u32(0); u32(0); }   // comment, disk, attributes, offset 0
        out += entryName;
    };
    std::ofstream zip(file, std::ios::binary | std::ios::trunc);
    header(false);
    zip.write(out.data(), static_cast<std::streamsize>(out.size()));
    for (std::uint32_t i = 0; i < megabytes; ++i)
        zip.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    zip.write(reinterpret_cast<const char*>(last.data()), static_cast<std::streamsize>(last.size()));
    const std::uint32_t centralAt = static_cast<std::uint32_t>(30 + entryName.size() + packed);
    out.clear();
    header(true);
    const std::uint32_t centralSize = static_cast<std::uint32_t>(out.size());
    u32(0x06054b50); u16(0); u16(0); u16(1); u16(1); u32(centralSize); u32(centralAt); u16(0);
    zip.write(out.data(), static_cast<std::streamsize>(out.size()));
}

} // namespace jvt::test
