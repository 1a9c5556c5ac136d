/*
 * Checks the conversions between UTF-8, UTF-16 and wide text, in a form that throws and a form
 * that returns false. Valid text must survive the way there and back unchanged. Invalid text must
 * be refused in both forms and not patched with replacement characters, and the reported offset
 * counts units of the source text.
 */
#include "platform/system/utf.h"

#include <gtest/gtest.h>

using namespace jvt::platform;

namespace {

struct RoundTrip {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

} // namespace

TEST(Utf, RoundTripsBothWays)
{
    // U+FEFF and U+FFFD are ordinary characters here: the first is not dropped as a byte order
    // mark, the second is not taken for an error. The lengths in the last case keep the zero
    // inside the text.
    const RoundTrip cases[] = {
        {"empty", "", u""},
        {"ascii", "Boeing 737-800", u"Boeing 737-800"},
        {"latin", "A\xC3\xA9rospatiale \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", u"A\u00E9rospatiale \u00E4\u00F6\u00FC\u00DF"},
        {"three-byte", "\xE2\x82\xAC \xEF\xBB\xBF \xEF\xBF\xBD", u"\u20AC \uFEFF \uFFFD"},
        {"surrogate pair", "\xF0\x9F\x9B\xA9 x \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
         u"\U0001F6E9 x \U00010000 \U0010FFFF"},
        {"nul inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gf_utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(gf_utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_TRUE(gf_isValidUtf8(c.utf8));
    }
    // A supplementary character is exactly one surrogate pair.
    const std::u16string pair = gf_utf8ToUtf16("\xF0\x9F\x9B\xA9");
    ASSERT_EQ(pair.size(), 2u);
    // 0x1F6E9 less 0x10000 is 0xF6E9. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x2E9, to 0xDC00.
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDEE9);
}

TEST(Utf, UnpairedSurrogatesAreReportedWithTheirPlace)
{
    // The number is the index of the unit at fault. For a high surrogate followed by a plain unit
    // that is the surrogate itself, not the unit after it.
    const std::pair<std::u16string, std::size_t> cases[] = {
        {std::u16string{u'a', char16_t(0xD800)}, 1},               // high at the end
        {std::u16string{char16_t(0xD800), u'b'}, 0},               // high then a plain unit
        {std::u16string{u'x', u'y', char16_t(0xDC00)}, 2},         // lone low
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, 0},   // reversed pair
    };
    for (const auto& [text, offset] : cases) {
        std::string out;
        // A start value that none of the cases expects, so an offset left unset would be noticed.
        std::size_t at = 99;
        EXPECT_FALSE(gf_tryUtf16ToUtf8(text, out, &at));
        EXPECT_EQ(at, offset);
        try {
            (void)gf_utf16ToUtf8(text);
            ADD_FAILURE() << "no error for unit " << offset;
        } catch (const UtfConversionError& e) {
            EXPECT_EQ(e.code(), 1113);
            EXPECT_EQ(e.offset(), offset);
        }
    }
}

TEST(Utf, InvalidUtf8BytesAreErrors)
{
    // The overlong forms would decode to a slash, ED A0 80 to the surrogate U+D800, and F4 90 80
    // 80 to 0x110000, one past the last code point. A decoder that only counts continuation bytes
    // would let these through.
    const std::pair<const char*, std::string> cases[] = {
        {"cp1252 e-acute", "caf\xE9"},
        {"stray continuation", "a\x80"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 lead", "\xF5\x80\x80\x80"},
        {"cut off", "ab\xE2\x82"},
        {"bad second byte", "\xC3("},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::u16string out;
        EXPECT_FALSE(gf_tryUtf8ToUtf16(bytes, out));
        EXPECT_FALSE(gf_isValidUtf8(bytes));
        EXPECT_THROW((void)gf_utf8ToUtf16(bytes), UtfConversionError);
        EXPECT_THROW((void)gf_utf8ToWide(bytes), UtfConversionError);
    }
    std::u16string out;
    std::size_t at = 0;
    EXPECT_FALSE(gf_tryUtf8ToUtf16("abc\xFF", out, &at));
    // Three good bytes come before the bad one, so its offset is 3.
    EXPECT_EQ(at, 3u);
}

TEST(Utf, WideTextHoldsWholeCodePoints)
{
    const std::string text = "\xC3\xA9\xF0\x9F\x9B\xA9";
    const std::wstring wide = gf_utf8ToWide(text);
    // Here wchar_t holds a whole code point, so the second character takes one element where
    // UTF-16 needs two.
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[1], static_cast<wchar_t>(0x1F6E9));
    EXPECT_EQ(gf_wideToUtf8(wide), text);
    // One element can hold values that are no characters; a surrogate and a value past U+10FFFF
    // are both refused on the way back.
    EXPECT_THROW((void)gf_wideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), UtfConversionError);
    EXPECT_THROW((void)gf_wideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), UtfConversionError);
}
