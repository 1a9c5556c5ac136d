#pragma once
// The stored forms of codes in the reference data base and the on-line
// registration data: every aircraft type code, airline code and registration
// is kept scrambled, character by character, and turned back into its plain
// form when read. The reading functions keep the names the data files were
// made for (gf_encryptCode reads a stored type code); the writing functions
// are what the data set generator (tools/) and the tests use, so both sides
// share the same tables.
//
// Characters are scrambled within the alphabet A-Z, 0-9 (registrations also
// '-'), depending on their position; any other character passes unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace jvt {

// A stored type code to its plain form: "" stays ""; 1 to 4 characters give
// as many; a longer one gives the plain form of its first two characters.
std::string gf_encryptCode(std::string_view stored);

// A stored airline code to its plain form: "" stays ""; 6 characters give the
// 3-character code; 3 characters are taken as plain already (logged with the
// warning prefix as "Unencrypted airline {} in decrypt airl?"). Any other
// length throws std::runtime_error "decrypt airl \"{}\" error" (the stored form).
std::string gf_decryptAirline(std::string_view stored);

// A plain code of at most 8 characters held in place (the readers of long
// lists of codes turn each one without making a string of it).
struct ShortCode {
    std::array<char, 8> bytes{};
    std::uint8_t size = 0;
    std::string_view view() const { return {bytes.data(), size}; }
};
// What gf_encryptCode gives, held in place.
ShortCode gf_plainTypeCode(std::string_view stored);
// What gf_decryptAirline gives for a stored code of exactly 6 characters.
ShortCode gf_plainAirlineOf6(std::string_view stored);

// A stored registration to its plain form, as long as the stored one.
std::string gf_decryptRegcode(std::string_view stored);

// The stored forms of plain codes (the inverses of the three above): a type
// code of 1 to 4 characters, an airline code of 3 characters (6 stored), any
// registration.
std::string gf_storedTypeCode(std::string_view plain);
std::string gf_storedAirline(std::string_view plain);
std::string gf_storedRegcode(std::string_view plain);

} // namespace jvt
