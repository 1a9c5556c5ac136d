#include "liveries/code_scramble.h"

#include "frame/log/log.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace jvt {

namespace {

constexpr std::string_view g_codeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view g_regAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";

// Each table is a permutation of its alphabet.
constexpr std::string_view g_typeTable = "7RP3UXE9JLQI8SYF42VAWNO0B56MDGCZT1HK";
constexpr std::string_view g_airlineTable = "KF5ZTDYRJ12MLC6PQ4XGSU30NBVWHIE978AO";
constexpr std::string_view g_regTable = "R3K-C6VYQ50DHISNOZJ241PE9XM8AL7BWUGTF";

// Steps by which the table position moves per character position.
constexpr std::size_t g_typeStep = 5;
constexpr std::size_t g_airlineStep = 11;
constexpr std::size_t g_airlineDecoyStep = 17;
constexpr std::size_t g_regStep = 7;

// The position of every byte in a text of distinct characters; -1 for a byte
// that is not in it.
struct Positions {
    std::array<signed char, 256> at{};
    constexpr explicit Positions(std::string_view text)
    {
        at.fill(-1);
        for (std::size_t k = 0; k < text.size(); ++k) at[static_cast<unsigned char>(text[k])] = static_cast<signed char>(k);
    }
    constexpr int operator()(char c) const { return at[static_cast<unsigned char>(c)]; }
};

constexpr Positions g_codePositions{g_codeAlphabet}, g_regPositions{g_regAlphabet}, g_typePositions{g_typeTable},
    g_airlinePositions{g_airlineTable}, g_regTablePositions{g_regTable};

// from[k] -> to[(k + shift) mod n] (fromAt: the positions in from); a
// character not in from passes unchanged.
char lf_forward(char c, const Positions& fromAt, std::string_view to, std::size_t shift)
{
    const int k = fromAt(c);
    if (k < 0) return c;
    return to[(static_cast<std::size_t>(k) + shift) % to.size()];
}

// The inverse of lf_forward (toAt: the positions in to).
constexpr char lf_backward(char c, std::string_view from, std::string_view to, const Positions& toAt, std::size_t shift)
{
    const int m = toAt(c);
    if (m < 0) return c;
    const std::size_t n = to.size();
    return from[(static_cast<std::size_t>(m) + n - shift % n) % n];
}

// lf_backward of every byte at a number of positions, worked out once: the
// readers turn thousands of codes per data base.
template <std::size_t Count>
using BackwardTables = std::array<std::array<char, 256>, Count>;

template <std::size_t Count>
constexpr BackwardTables<Count> lf_backwardTables(std::string_view from, std::string_view to, const Positions& toAt,
                                                  std::size_t firstShift, std::size_t step)
{
    BackwardTables<Count> tables{};
    for (std::size_t i = 0; i < Count; ++i)
        for (std::size_t b = 0; b < 256; ++b)
            tables[i][b] = lf_backward(static_cast<char>(b), from, to, toAt, firstShift + step * i);
    return tables;
}

// A plain type code has at most 4 characters; a plain airline code 3, read
// from the even places of its stored form.
constexpr auto g_plainType = lf_backwardTables<4>(g_codeAlphabet, g_typeTable, g_typePositions, 0, g_typeStep);
constexpr auto g_plainAirline = lf_backwardTables<3>(g_codeAlphabet, g_airlineTable, g_airlinePositions, 7, g_airlineStep);

char lf_turn(const std::array<char, 256>& table, char c) { return table[static_cast<unsigned char>(c)]; }

} // namespace

ShortCode gf_plainTypeCode(std::string_view stored)
{
    if (stored.size() > 4) stored = stored.substr(0, 2);
    ShortCode plain;
    plain.size = static_cast<std::uint8_t>(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) plain.bytes[i] = lf_turn(g_plainType[i], stored[i]);
    return plain;
}

ShortCode gf_plainAirlineOf6(std::string_view stored)
{
    ShortCode plain;
    plain.size = 3;
    for (std::size_t i = 0; i < 3; ++i) plain.bytes[i] = lf_turn(g_plainAirline[i], stored[2 * i]);
    return plain;
}

std::string gf_encryptCode(std::string_view stored) { return std::string(gf_plainTypeCode(stored).view()); }

std::string gf_storedTypeCode(std::string_view plain)
{
    std::string stored(plain);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = lf_forward(stored[i], g_codePositions, g_typeTable, g_typeStep * i);
    return stored;
}

std::string gf_decryptAirline(std::string_view stored)
{
    if (stored.empty()) return {};
    if (stored.size() == 3) {
        gf_logPrefixed(fmt::format("Unencrypted airline {} in decrypt airl?", stored));
        return std::string(stored);
    }
    if (stored.size() != 6) throw std::runtime_error(fmt::format("decrypt airl \"{}\" error", stored));
    // Every plain character is the first of a pair; the second is a decoy.
    return std::string(gf_plainAirlineOf6(stored).view());
}

std::string gf_storedAirline(std::string_view plain)
{
    std::string stored;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        stored += lf_forward(plain[i], g_codePositions, g_airlineTable, g_airlineStep * i + 7);
        stored += lf_forward(plain[i], g_codePositions, g_airlineTable, g_airlineDecoyStep * (i + 1));
    }
    return stored;
}

std::string gf_decryptRegcode(std::string_view stored)
{
    std::string plain(stored);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = lf_backward(plain[i], g_regAlphabet, g_regTable, g_regTablePositions, g_regStep * i + 3);
    return plain;
}

std::string gf_storedRegcode(std::string_view plain)
{
    std::string stored(plain);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = lf_forward(stored[i], g_regPositions, g_regTable, g_regStep * i + 3);
    return stored;
}

} // namespace jvt
