/*
 * Checks reading and writing of text files in the encodings that simulator files come in: UTF-16
 * of either byte order, UTF-8 with a mark, and plain bytes. The tests write exact bytes into a
 * folder of their own, or take real files from the test data, and compare the lines that come
 * back. Reading appends to the caller's list, turns UTF-16 into UTF-8, and passes other bytes on
 * unchanged apart from the mark and the line ends. Failures are checked by the result, the lines
 * kept so far, the log and the status line.
 */
#include "frame/util/text_file.h"

#include "frame/log/log.h"
#include "support/paths.h"
#include "window/status_line.h"

#include <filesystem>
#include <list>

#include <gtest/gtest.h>

using jvt::TextEncoding;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// UTF-16 bytes of a text, with or without a byte-order mark.
std::string lf_utf16Bytes(std::u16string_view text, bool bigEndian, bool mark)
{
    std::string bytes;
    if (mark) bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        // Both bytes are cut out by value, so the result does not depend on the byte order of the
        // machine that runs the test.
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

// Splits at sep: the reference reading of the real files, done apart from the code under test.
Lines lf_splitBytes(const std::string& bytes, const std::string& sep)
{
    Lines lines;
    std::size_t start = 0;
    // A separator at the very end adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and
    // an empty one, and no bytes give no lines.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find(sep, start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + sep.size();
    }
    return lines;
}

fs::path lf_simfile(const std::string& name) { return jvt::test::realdataDir() / "simfiles" / name; }

// A test with its own folder and Log.txt.
class TextFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The status line is shared by the whole program, so a message left by an earlier test
        // must not be taken for one of this test's.
        jvt::gf_clearErrorLine();
        jvt::gf_openLogAt((m_dir / "Log.txt").string());
    }
    void TearDown() override
    {
        // log() may have closed the log already. This runs before the members are destroyed, so
        // the log is closed while m_dir still stands.
        if (jvt::gf_logIsOpen()) jvt::gf_closeLog();
    }
    // Closes the log first, so that all its text is in the file when it is read. What the test
    // does afterwards is no longer logged there.
    std::string log()
    {
        jvt::gf_closeLog();
        return jvt::test::readFile(m_dir / "Log.txt");
    }
    // Writes the bytes as they are and returns the path. Using a name again, as the loops do,
    // replaces the earlier content.
    fs::path file(const std::string& name, const std::string& bytes)
    {
        jvt::test::writeFile(m_dir / name, bytes);
        return m_dir / name;
    }
    jvt::test::TempDir m_dir;
};

} // namespace

TEST_F(TextFiles, DetectionByTheFirstTwoBytes)
{
    // A std::string made from a literal ends at the first zero byte, so the two UTF-16 rows are
    // three and two bytes long. That is enough, as the first two bytes decide. The first literal
    // is split because the letter a would otherwise count as part of the hex escape.
    const std::pair<std::string, TextEncoding> cases[] = {
        {"\xFF\xFE" "a\0", TextEncoding::Utf16Le}, {"\xFE\xFF\0a", TextEncoding::Utf16Be},
        {"\xEF\xBB\xBFx", TextEncoding::Utf8Bom},  {"\xEF\xBBx", TextEncoding::Utf8Bom},
        {"plain", TextEncoding::Ansi},             {"", TextEncoding::Ansi},
        {"\xFF", TextEncoding::Ansi},              {"\xFE", TextEncoding::Ansi},
    };
    int n = 0;
    for (const auto& [bytes, encoding] : cases) {
        // A new name for each row keeps the files apart and shows the row in a failure message.
        const auto path = file("d" + std::to_string(n++), bytes);
        EXPECT_EQ(jvt::gf_detectTextEncoding(path), encoding) << path;
    }
    EXPECT_EQ(jvt::gf_detectTextEncoding(lf_simfile("addons/flightbeam-kmsp-utf16-absolute-paths-add-on.xml")),
              TextEncoding::Utf16Le);
    EXPECT_EQ(jvt::gf_detectTextEncoding(lf_simfile("addons/leab-scenery-utf8bom-layers-add-on.xml")),
              TextEncoding::Utf8Bom);
    EXPECT_EQ(jvt::gf_detectTextEncoding(lf_simfile("aircraft-cfg/bavmm-a35k-cp1252-no-parking-codes-aircraft.cfg")),
              TextEncoding::Ansi);
}

TEST_F(TextFiles, Utf16BigEndianReadsLikeItsUtf8Twin)
{
    // Non-ASCII, a character outside the BMP, an empty line, CR LF ends, no final line end.
    const std::u16string text = u"A\u00E9rospatiale/BAC\r\n\r\nfly \U0001F6E9 \u20AC\r\nlast";
    const std::string utf8 = "A\xC3\xA9rospatiale/BAC\r\n\r\nfly \xF0\x9F\x9B\xA9 \xE2\x82\xAC\r\nlast";
    const Lines expected{"A\xC3\xA9rospatiale/BAC", "", "fly \xF0\x9F\x9B\xA9 \xE2\x82\xAC", "last"};

    Lines fromUtf8, fromBe, fromLe;
    EXPECT_TRUE(jvt::gf_readExtTextFileToStringVector(file("twin.txt", utf8), fromUtf8));
    // The same text in three encodings must give the same lines, so the UTF-8 file serves as the
    // yardstick for both byte orders.
    EXPECT_TRUE(jvt::gf_readExtTextFileToStringVector(file("be.txt", lf_utf16Bytes(text, true, true)), fromBe));
    EXPECT_TRUE(jvt::gf_readExtTextFileToStringVector(file("le.txt", lf_utf16Bytes(text, false, true)), fromLe));
    EXPECT_EQ(fromUtf8, expected);
    EXPECT_EQ(fromBe, expected);
    EXPECT_EQ(fromLe, expected);
}

TEST_F(TextFiles, Utf16LineEnds)
{
    const Lines expected{"a", "", "b"};
    // CR LF, LF alone and a mix of both, with and without a line end at the end of the text, must
    // all give the same three lines.
    for (const char16_t* text : {u"a\r\n\r\nb\r\n", u"a\n\nb\n", u"a\r\n\nb"}) {
        for (bool bigEndian : {false, true}) {
            Lines lines{"kept"};
            const auto path = file("u.txt", lf_utf16Bytes(text, bigEndian, true));
            EXPECT_TRUE(jvt::gf_readExtTextFileToStringVector(path, lines));
            EXPECT_EQ(lines, (Lines{"kept", "a", "", "b"}));   // appended, mark not in the first line
        }
    }
    // Without a mark the reader takes big endian.
    jvt::Utf16TextFileReader reader;
    ASSERT_TRUE(reader.open(file("nomark.txt", lf_utf16Bytes(u"x\r\ny", true, false))));
    // The refused second open must not disturb the first one: the lines are still read from the
    // start below.
    EXPECT_FALSE(reader.open(m_dir / "nomark.txt"));   // already open
    Lines lines;
    reader.readLines(lines);
    EXPECT_EQ(lines, (Lines{"x", "y"}));
}

TEST_F(TextFiles, LinesLongerThanAPieceAndCharactersAcrossPieces)
{
    // Lines of 100,000 characters, a pair of surrogates and a CR LF at every
    // offset near the reader's pieces of 64 KiB.
    std::u16string text;
    Lines expected;
    for (int i = 0; i < 40; ++i) {
        // The length runs from 60000 (i = 0) to 66034 (i = 34), so at two bytes a character a line
        // takes more than 64 KiB. Adding i moves the line ends by odd and even amounts, so the
        // pieces cut the text at changing places.
        const std::size_t n = 1000 * (i % 7) + 60000 + i, mid = n / 2;
        std::u16string line(n, u'a');
        line[mid] = u'\u00e9';
        text += line + u"\U0001F600\r\n";
        // The character at mid takes two bytes in UTF-8 and the surrogate pair four. The one
        // replaced at mid is left out of the second run, hence n - mid - 1.
        expected.push_back(std::string(mid, 'a') + "\xC3\xA9" + std::string(n - mid - 1, 'a') + "\xF0\x9F\x98\x80");
    }
    for (bool bigEndian : {false, true}) {
        Lines lines;
        EXPECT_TRUE(jvt::gf_readExtTextFileToStringVector(file("long16.txt", lf_utf16Bytes(text, bigEndian, true)), lines));
        EXPECT_EQ(lines, expected);
    }
    std::string bytes;
    // The expected lines are already UTF-8, so the same data also tests long lines that need no
    // conversion.
    for (const std::string& l : expected) bytes += l + "\r\n";
    Lines lines;
    EXPECT_TRUE(jvt::gf_readExtTextFileToStringVector(file("long8.txt", bytes), lines));
    EXPECT_EQ(lines, expected);
}

TEST_F(TextFiles, RealUtf16AddOnXml)
{
    Lines lines;
    ASSERT_TRUE(jvt::gf_readExtTextFileToStringVector(
        lf_simfile("addons/flightbeam-kmsp-utf16-absolute-paths-add-on.xml"), lines));
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"utf-16\"?>");
    EXPECT_EQ(lines[7],
              "    <Path>G:\\Program Files\\Lockheed Martin\\Prepar3D v4\\Flightbeam\\Flightbeam - KMSP\\scenery</Path>");
    EXPECT_EQ(lines.back(), "</SimBase.Document>");
    // A CR left at the end of a line would not show in most of the checks above, so all lines are
    // searched for one.
    for (const auto& line : lines) EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST_F(TextFiles, RealAnsiAndUtf8FilesPassTheirBytesUnchanged)
{
    // cp1252 with CR LF: bytes as they are, the first line blank.
    const auto cp1252 = lf_simfile("aircraft-cfg/bavmm-a35k-cp1252-no-parking-codes-aircraft.cfg");
    Lines lines;
    ASSERT_TRUE(jvt::gf_readExtTextFileToStringVector(cp1252, lines));
    // Compared with a separate split of the raw bytes, so that the test does not lean on the
    // reader's own way of finding lines.
    EXPECT_EQ(lines, lf_splitBytes(jvt::test::readFile(cp1252), "\r\n"));
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "[fltsim.0]");
    EXPECT_NE(lines[32].find("int\xE9rieurs"), std::string::npos);

    // UTF-8 with a mark, LF, no final line end: the mark goes, the rest stays.
    const auto bom = lf_simfile("addons/maiw-ef2000-ala14-ai-utf8bom-multiline-add-on.xml");
    lines.clear();
    ASSERT_TRUE(jvt::gf_readExtTextFileToStringVector(bom, lines));
    // The three bytes of the mark are cut off by hand before the comparison.
    EXPECT_EQ(lines, lf_splitBytes(jvt::test::readFile(bom).substr(3), "\n"));
    EXPECT_TRUE(lines[0].starts_with("<?xml"));

    // Mixed line ends: a CR goes only where it stands before an LF.
    const auto mixed = lf_simfile("aircraft-cfg/dla-jodel-dr1050-tabs-cp1252-mixed-eol-aircraft.cfg");
    // The list must be emptied between files because the reader appends.
    lines.clear();
    ASSERT_TRUE(jvt::gf_readExtTextFileToStringVector(mixed, lines));
    EXPECT_EQ(lines.size(), 572u);
    for (const auto& line : lines) EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST_F(TextFiles, Utf8MarkAndSmallFiles)
{
    // The encoding is told by two bytes, but the mark is dropped only if the third is there and
    // fits; otherwise the bytes belong to the text. A file holding just the mark gives one empty
    // line, while a file with no bytes gives none.
    const struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"mark", "\xEF\xBB\xBFtitle=x\r\nb", {"title=x", "b"}},
        {"no mark", "t\xC3\xA9st\n", {"t\xC3\xA9st"}},
        // EF BB followed by something other than BF is a character, not a mark: kept whole.
        {"EF BB not a mark", "\xEF\xBB\x80x\n", {"\xEF\xBB\x80x"}},
        {"cut-off mark", "\xEF\xBB", {"\xEF\xBB"}},
        {"mark alone", "\xEF\xBB\xBF", {""}},
        {"empty", "", {}},
        {"one byte", "x", {"x"}},
        {"only a line end", "\r\n", {""}},
        {"lone CR stays", "a\rb\r", {"a\rb\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        EXPECT_TRUE(jvt::gf_readExtTextFileToStringVector(file("s.txt", c.bytes), lines));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(TextFiles, MissingFileIsFalseWithOneLogLine)
{
    // A value already in the list shows that a failed read leaves the list alone.
    Lines lines{"kept"};
    const auto missing = m_dir / "no-such.cfg";
    EXPECT_FALSE(jvt::gf_readExtTextFileToStringVector(missing, lines));
    EXPECT_EQ(lines, Lines{"kept"});
    // With the encoding given, no detection takes place, so these calls must not add the log line
    // about character encoding a second time.
    EXPECT_FALSE(jvt::gf_readTextLines(TextEncoding::Ansi, missing, lines));
    EXPECT_FALSE(jvt::gf_readTextLines(TextEncoding::Utf16Le, missing, lines));
    EXPECT_FALSE(jvt::gf_readTextLines(TextEncoding::Utf8Bom, missing, lines));
    // A folder does not open as a file either.
    EXPECT_FALSE(jvt::gf_readExtTextFileToStringVector(m_dir.path(), lines));

    const std::string text = log();
    const std::string line = "cannot open file " + missing.string() + " for character encoding, err: 2\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);   // once
}

TEST_F(TextFiles, BadUtf16LineStopsTheReadingWithTheConversionMessage)
{
    std::u16string text = u"one\r\ntwo\r\nbad ";
    // The next unit is a CR, not the second half of a pair, so the line cannot be converted. The
    // lines before it stay, and "four" after it is not read.
    text += char16_t(0xD800);   // an unpaired surrogate
    text += u"\r\nfour\r\n";
    Lines lines;
    EXPECT_FALSE(jvt::gf_readExtTextFileToStringVector(file("bad.txt", lf_utf16Bytes(text, false, true)), lines));
    EXPECT_EQ(lines, (Lines{"one", "two"}));
    EXPECT_EQ(jvt::gf_statusLineState().statusText, "conversion from error from utf16 to utf8, code: 1113");

    // A file cut inside a character: the whole lines stay, the result is false.
    lines.clear();
    // The extra zero byte leaves half a UTF-16 unit at the end. It spoils the unfinished last
    // line, so "b" is dropped with it and only "a" remains.
    EXPECT_FALSE(jvt::gf_readExtTextFileToStringVector(file("odd.txt", lf_utf16Bytes(u"a\nb", true, true) + std::string(1, '\0')),
                                                       lines));
    EXPECT_EQ(lines, (Lines{"a"}));
    EXPECT_NE(log().find("conversion from error from utf16 to utf8, code: 1113\n"), std::string::npos);
}

TEST_F(TextFiles, LineReadersAndReadAll)
{
    const auto path = file("l.txt", "a\r\n\r\nb");
    jvt::TextFileIn in;
    ASSERT_TRUE(in.open(path));
    std::list<std::string> list{"x"};
    in.readLinesToList(list);
    EXPECT_EQ(list, (std::list<std::string>{"x", "a", "", "b"}));
    EXPECT_FALSE(jvt::TextFileIn().open(m_dir / "missing"));

    jvt::TextFile record{path, {"old"}};
    // The number is room to reserve, not a limit on the lines read. The result points at the
    // record's own list, so it is valid only as long as the record is.
    const Lines* lines = record.readAll(512);
    ASSERT_EQ(lines, &record.lines);
    EXPECT_EQ(*lines, (Lines{"old", "a", "", "b"}));   // appended, not cleared
    EXPECT_GE(record.lines.capacity(), 512u);

    // An empty file and a missing one both give null, so callers cannot tell them apart by the
    // result.
    jvt::TextFile empty{file("e.txt", ""), {}};
    EXPECT_EQ(empty.readAll(8), nullptr);
    jvt::TextFile missing{m_dir / "missing", {}};
    EXPECT_EQ(missing.readAll(8), nullptr);
}

TEST_F(TextFiles, WritersEndLinesWithCrLf)
{
    const auto path = m_dir / "out.txt";
    ASSERT_TRUE(jvt::gf_writeLines({"a", "", "c"}, path));
    EXPECT_EQ(jvt::test::readFile(path), "a\r\n\r\nc\r\n");
    ASSERT_TRUE(jvt::gf_writeLines({}, path));   // replaces: now empty
    EXPECT_EQ(jvt::test::readFile(path), "");

    // The last argument asks for a line end after the text. Each LF is written as CR LF.
    ASSERT_TRUE(jvt::gf_writeTextFile("x\ny", path, true));
    EXPECT_EQ(jvt::test::readFile(path), "x\r\ny\r\n");
    // A CR LF already in the text is not doubled.
    ASSERT_TRUE(jvt::gf_writeTextFile("p\r\nq\r", path, false));
    // A CR without an LF after it is written as it is, and false adds no line end.
    EXPECT_EQ(jvt::test::readFile(path), "p\r\nq\r");
    // The name with .tmp added is where new content is gathered; after a finished write nothing
    // may be left there.
    EXPECT_FALSE(fs::exists(m_dir / "out.txt.tmp"));

    // Written back, the lines read as they were.
    const Lines original{"title=A\xC3\xA9", "", "atc_id=G-BOAD"};
    ASSERT_TRUE(jvt::gf_writeLines(original, path));
    Lines back;
    ASSERT_TRUE(jvt::gf_readExtTextFileToStringVector(path, back));
    EXPECT_EQ(back, original);

    // A missing folder is not created; the write fails.
    EXPECT_FALSE(jvt::gf_writeLines({"a"}, m_dir / "no-such-folder" / "x.txt"));
    EXPECT_FALSE(jvt::gf_writeTextFile("a", m_dir / "no-such-folder" / "x.txt", true));
}

TEST_F(TextFiles, ReplacingWriterKeepsTheOldFileUntilClosed)
{
    const auto path = file("keep.txt", "previous\r\n");
    {
        // The inner block matters: the writer's destructor runs at its end, and that must throw
        // away the unfinished text and remove the temporary file.
        jvt::TextFileWriter out;
        ASSERT_TRUE(out.openReplacing(path));
        out.write("half a rep");
        // Abandoned (an error on the way): never closed.
    }
    EXPECT_EQ(jvt::test::readFile(path), "previous\r\n");
    EXPECT_FALSE(fs::exists(m_dir / "keep.txt.tmp"));

    jvt::TextFileWriter out;
    ASSERT_TRUE(out.openReplacing(path));
    out.writeLine("new");
    // Until close() the new line is not visible under the real name, so a reader finds the whole
    // old file. The replacement happens in close(), whose result tells whether it worked.
    EXPECT_EQ(jvt::test::readFile(path), "previous\r\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(jvt::test::readFile(path), "new\r\n");

    // The plain writer writes in place and flushes on destruction.
    {
        // Here no close() is needed, but the file may be read back only after the block has ended
        // and the destructor has flushed it.
        jvt::TextFileWriter plain;
        ASSERT_TRUE(plain.open(path));
        plain.write("a\nb");
    }
    EXPECT_EQ(jvt::test::readFile(path), "a\r\nb");
}

TEST(TextFileNames, ToWstring)
{
    // The text is taken as UTF-8: the two bytes C3 A9 become one wide character.
    EXPECT_EQ(jvt::gf_toWstring("SimObjects\\A\xC3\xA9"), L"SimObjects\\A\u00E9");
    EXPECT_EQ(jvt::gf_toWstring(""), L"");
}
