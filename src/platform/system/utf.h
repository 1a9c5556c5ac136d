#pragma once
// UTF-8 <-> UTF-16 (and UTF-32 wide text) conversion of our own. Invalid input
// is never replaced or dropped silently: the throwing forms raise
// UtfConversionError, the try forms return false.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jvt::platform {

// The system error number of a text that is not a valid sequence of its encoding
// (the number Windows gives for "no mapping for the Unicode character").
inline constexpr int g_noUnicodeTranslation = 1113;

class UtfConversionError : public std::runtime_error {
public:
    // offset: index of the first bad code unit (byte or UTF-16 unit) in the input.
    UtfConversionError(const std::string& message, std::size_t offset);
    int code() const noexcept { return g_noUnicodeTranslation; }
    std::size_t offset() const noexcept { return m_offset; }

private:
    std::size_t m_offset;
};

// UTF-16 -> UTF-8. Surrogate pairs give one 4-byte sequence; an unpaired
// surrogate is an error.
std::string gf_utf16ToUtf8(std::u16string_view text);
bool gf_tryUtf16ToUtf8(std::u16string_view text, std::string& out, std::size_t* errorOffset = nullptr);

// UTF-8 -> UTF-16. Overlong forms, encoded surrogates, values above U+10FFFF,
// stray continuation bytes and cut-off sequences are errors.
std::u16string gf_utf8ToUtf16(std::string_view text);
bool gf_tryUtf8ToUtf16(std::string_view text, std::u16string& out, std::size_t* errorOffset = nullptr);

// UTF-8 <-> wide text (wchar_t holds one code point on this platform).
std::wstring gf_utf8ToWide(std::string_view text);
std::string gf_wideToUtf8(std::wstring_view text);

// Appends the UTF-8 bytes of one code point (the caller checks that it is one).
void gf_appendUtf8(std::string& out, char32_t c);

// True when the bytes are valid UTF-8 (plain ASCII included).
bool gf_isValidUtf8(std::string_view text);

} // namespace jvt::platform
