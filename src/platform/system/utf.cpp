/*
 * Converts between UTF-8, UTF-16 and wide text by going through single code points. Everything
 * that reads UTF-8 uses one strict decoder, so the validity check and the conversions accept
 * exactly the same input, and everything that writes UTF-8 uses one encoder. The UTF-16
 * conversions do their work in the try forms, which the throwing forms wrap; the wide ones throw
 * directly.
 */
#include "platform/system/utf.h"

namespace jvt::platform {

namespace {

// Above U+10FFFF, the highest value the decoder can return, so it never collides with a decoded
// character.
constexpr char32_t lf_invalid = 0xFFFFFFFF;

bool lf_isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes one code point at text[pos], strictly (well-formed sequences only).
// Advances pos past it; returns lf_invalid and leaves pos at the bad byte on error.
char32_t lf_decodeUtf8(std::string_view text, std::size_t& pos)
{
    // char may be signed, and a byte such as 0xE2 would then compare as negative.
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byteAt(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int length = 0;
    char32_t value = 0;
    unsigned char lo = 0x80, hi = 0xBF;   // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;        // no overlong forms
        if (b0 == 0xED) hi = 0x9F;        // no encoded surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;        // no overlong forms
        if (b0 == 0xF4) hi = 0x8F;        // nothing above U+10FFFF
    } else {
        return lf_invalid;                // continuation byte, C0, C1, F5..FF
    }
    // On every error pos stays at the lead byte: a text ending in E2 82 is reported at the offset
    // of E2, not at its end.
    if (pos + length > text.size()) return lf_invalid;
    for (int i = 1; i < length; ++i) {
        const unsigned char b = byteAt(pos + i);
        // Only the second byte has a narrowed range. For E0 it starts at A0, so E0 80 80, a
        // three-byte form of U+0000, fails here.
        const unsigned char low = i == 1 ? lo : 0x80;
        const unsigned char high = i == 1 ? hi : 0xBF;
        if (b < low || b > high) return lf_invalid;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    pos += length;
    return value;
}

} // namespace

// The lead byte carries the length and the top bits, each further byte six more: U+20AC becomes E2
// 82 AC. Surrogates and values above U+10FFFF are not caught here, so callers must rule them out
// first.
void gf_appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

UtfConversionError::UtfConversionError(const std::string& message, std::size_t offset)
    : std::runtime_error(message), m_offset(offset)
{
}

// On failure `out` holds the text converted before the bad unit, and errorOffset is written only
// then.
bool gf_tryUtf16ToUtf8(std::u16string_view text, std::string& out, std::size_t* errorOffset)
{
    out.clear();
    // Only a starting size: one unit can need three bytes, and the string grows as required.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                // Steps over the low half, which the next round would otherwise report as
                // unpaired.
                ++i;
            } else {
                if (errorOffset) *errorOffset = i;
                return false;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            if (errorOffset) *errorOffset = i;
            return false;
        }
        gf_appendUtf8(out, c);
    }
    return true;
}

std::string gf_utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    std::size_t offset = 0;
    if (!gf_tryUtf16ToUtf8(text, out, &offset))
        throw UtfConversionError("unpaired surrogate at UTF-16 unit " + std::to_string(offset), offset);
    return out;
}

// As in the other direction, a failure leaves the part converted so far in `out`.
bool gf_tryUtf8ToUtf16(std::string_view text, std::u16string& out, std::size_t* errorOffset)
{
    out.clear();
    // Enough for any input, since no UTF-8 sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = lf_decodeUtf8(text, pos);
        if (c == lf_invalid) {
            if (errorOffset) *errorOffset = pos;
            return false;
        }
        if (c >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 less 0x10000 is 0xF600, whose top ten bits
            // 0x3D give D83D and low ten bits 0x200 give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

std::u16string gf_utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    std::size_t offset = 0;
    if (!gf_tryUtf8ToUtf16(text, out, &offset))
        throw UtfConversionError("invalid UTF-8 at byte " + std::to_string(offset), offset);
    return out;
}

std::wstring gf_utf8ToWide(std::string_view text)
{
    // With a 16-bit wchar_t the cast below would cut code points above U+FFFF, so such a build is
    // stopped here.
    static_assert(sizeof(wchar_t) == 4, "wide text is expected to hold whole code points");
    std::wstring out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = lf_decodeUtf8(text, pos);
        if (c == lf_invalid) throw UtfConversionError("invalid UTF-8 at byte " + std::to_string(pos), pos);
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::string gf_wideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // wchar_t may be signed; a negative value turns into a huge unsigned one and fails the
        // range check below.
        const auto c = static_cast<char32_t>(text[i]);
        if (c > 0x10FFFF || lf_isSurrogate(c))
            throw UtfConversionError("invalid code point at wide character " + std::to_string(i), i);
        gf_appendUtf8(out, c);
    }
    return out;
}

// Decodes and discards, stopping at the first bad sequence; an empty text is valid.
bool gf_isValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size())
        if (lf_decodeUtf8(text, pos) == lf_invalid) return false;
    return true;
}

} // namespace jvt::platform
