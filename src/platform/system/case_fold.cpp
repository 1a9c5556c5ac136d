/*
 * Folds UTF-8 text to upper case so that spellings differing only in case give the same bytes.
 * gf_foldCase walks the text, decodes two-byte sequences and hands them to lf_upper;
 * gf_equalsNoCase compares two such folds. Malformed input is not an error: bytes that cannot be
 * decoded are copied.
 */
#include "platform/system/case_fold.h"

#include "platform/system/utf.h"

namespace jvt::platform {

namespace {

char32_t lf_upper(char32_t c)
{
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20; // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {                               // Latin Extended-A
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // Capitals and small letters alternate in this block, but which of them is even changes:
        // 0x13A folds to 0x139, while 0x101 folds to 0x100.
        bool evenIsLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenIsLower) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20; // Greek
    // Final sigma shares the capital of ordinary sigma; subtracting 0x20 would give 0x3A2, which
    // is no letter.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;                 // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

} // namespace

std::string gf_foldCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 0x20) : static_cast<char>(b);
            ++i;
            continue;
        }
        // Two-byte sequences cover every letter folded here; longer ones and
        // stray bytes are copied unchanged.
        if ((b & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) |
                         (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            // A smaller value is an overlong form, left alone so that it does not become equal to
            // plain ASCII. C3 A9 gives 0xE9, which folds to 0xC9.
            if (c >= 0x80) {
                gf_appendUtf8(out, lf_upper(c));
                i += 2;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

bool gf_equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() == b.size() && a == b) return true;
    return gf_foldCase(a) == gf_foldCase(b);
}

} // namespace jvt::platform
