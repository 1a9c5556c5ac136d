/*
 * Reads text files of several encodings into lines and writes text with CR LF line ends.
 * gf_detectTextEncoding picks the encoding and gf_forEachTextLine drives a TextLineReader with it;
 * gf_readTextLines and gf_readExtTextFileToStringVector build on these. TextFileIn is a separate,
 * stream-based way in that takes the file as plain bytes. For output, TextFileWriter carries its
 * CR state from one write to the next, and after openReplacing the target changes only through a
 * close() that succeeds.
 */
#include "frame/util/text_file.h"

#include "frame/log/log.h"
#include "platform/system/utf.h"
#include "window/status_line.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

#include <fmt/format.h>

namespace jvt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view lf_utf8Bom = "\xEF\xBB\xBF";

// Replaces target with temp; false (temp removed) when that fails.
bool lf_putInPlace(const fs::path& temp, const fs::path& target)
{
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (!ec) return true;
    // Logged before the removal, which reuses ec and would overwrite the reason.
    gf_log(fmt::format("could not replace \"{}\": {}", target.string(), ec.message()));
    fs::remove(temp, ec);
    return false;
}

// Opens an existing file for binary reading. A folder does not count as a file
// (the stream library here would open it and read nothing).
bool lf_openForReading(std::ifstream& in, const fs::path& file)
{
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        // is_directory reports through ec, so errno is set by hand for gf_detectTextEncoding,
        // which logs it.
        errno = EISDIR;
        return false;
    }
    in.open(file, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        in.clear();
        return false;
    }
    return true;
}

// Closes an input file when open and clears its state; never throws (a close
// error only leaves the stream's fail state, which the clear drops).
void lf_closeQuietly(std::ifstream& in) noexcept
{
    try {
        if (in.is_open()) in.close();
        in.clear();
    } catch (...) {
    }
}

fs::path lf_tempPathFor(const fs::path& file)
{
    fs::path temp = file;
    // += extends the file name itself: "a.txt" becomes "a.txt.tmp" in the same folder, which lets
    // the later rename stay inside that folder.
    temp += ".tmp";
    return temp;
}

} // namespace

// ---- TextFileIn ----

TextFileIn::~TextFileIn() { lf_closeQuietly(m_in); }

// On a stream that is already open this returns false and leaves the reading position alone.
bool TextFileIn::open(const fs::path& file) { return !m_in.is_open() && lf_openForReading(m_in, file); }

void TextFileIn::close() { lf_closeQuietly(m_in); }

bool TextFileIn::readLine(std::string& line)
{
    if (!std::getline(m_in, line)) return false;
    // getline reaches the end-of-file state when no LF closed the line, and then a CR is content:
    // "a\r\n" gives "a", but a final "a\r" stays "a\r".
    if (!line.empty() && line.back() == '\r' && !m_in.eof()) line.pop_back();
    return true;
}

void TextFileIn::readLines(std::vector<std::string>& lines)
{
    std::string line;
    while (readLine(line)) lines.push_back(line);
    // The failed read that ended the loop left the fail and end states set; clearing them keeps
    // the stream usable, though its position stays at the end.
    m_in.clear();
}

void TextFileIn::readLinesToList(std::list<std::string>& lines)
{
    std::string line;
    while (readLine(line)) lines.push_back(line);
    m_in.clear();
}

// ---- TextFileWriter ----

TextFileWriter::~TextFileWriter()
{
    try {
        if (!m_out.is_open()) return;
        // An empty m_temp marks an in-place write, whose text so far is kept on disk.
        if (m_temp.empty()) {
            m_out.flush();
            m_out.close();
        } else {
            // Never closed on purpose: the previous file stays as it was.
            m_out.close();
            std::error_code ec;
            fs::remove(m_temp, ec);
        }
    } catch (...) {
    }
}

bool TextFileWriter::open(const fs::path& file)
{
    if (m_out.is_open()) return false;
    m_out.open(file, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!m_out.is_open()) {
        m_out.clear();
        return false;
    }
    // close() and the destructor tell the two modes apart by m_temp, so it must be empty here.
    m_target.clear();
    m_temp.clear();
    // A CR that ended the previous file must not pair with an LF that opens this one.
    m_lastWasCr = false;
    return true;
}

bool TextFileWriter::openReplacing(const fs::path& file)
{
    if (m_out.is_open()) return false;
    const fs::path temp = lf_tempPathFor(file);
    m_out.open(temp, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!m_out.is_open()) {
        m_out.clear();
        return false;
    }
    // Stored only after the open succeeded, so a failed one leaves no path behind for close() or
    // the destructor to act on.
    m_target = file;
    m_temp = temp;
    m_lastWasCr = false;
    return true;
}

// Copies the runs between LFs unchanged and puts the line ends in itself: "a\nb" goes out as "a",
// CR LF, "b".
void TextFileWriter::write(std::string_view text)
{
    if (!m_out.is_open()) return;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        // An LF at the start of this text looks at the last byte of the previous call, so "a\r"
        // followed by "\n" gives one CR LF and not CR CR LF.
        const bool hasCr = i > 0 ? text[i - 1] == '\r' : m_lastWasCr;
        m_out.write(text.data() + start, static_cast<std::streamsize>(i - start));
        m_out.write(hasCr ? "\n" : "\r\n", hasCr ? 1 : 2);
        start = i + 1;
    }
    m_out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
    // An empty text leaves the flag alone, since the last byte written is still the same.
    if (!text.empty()) m_lastWasCr = text.back() == '\r';
}

void TextFileWriter::flush()
{
    if (m_out.is_open()) m_out.flush();
}

bool TextFileWriter::close()
{
    if (!m_out.is_open()) return false;
    m_out.flush();
    // Stream errors stay set until cleared, so this one test after the flush covers the earlier
    // writes too; the closing itself is tested separately below.
    bool ok = m_out.good();
    m_out.close();
    ok = ok && !m_out.fail();
    m_out.clear();
    if (!m_temp.empty()) {
        // Copied and cleared before the rename, so the writer is ready for another open whether or
        // not the replacement works.
        const fs::path temp = m_temp, target = m_target;
        m_temp.clear();
        m_target.clear();
        // An incomplete temporary file is removed and the target is not touched.
        if (!ok) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
        return lf_putInPlace(temp, target);
    }
    return ok;
}

// ---- TextLineReader ----

namespace {

// 65536 bytes are asked for at a time; a longer line makes the buffer grow by further pieces.
constexpr std::size_t lf_pieceSize = 1 << 16;

} // namespace

TextLineReader::~TextLineReader() { close(); }

bool TextLineReader::open(TextEncoding encoding, const fs::path& file)
{
    if (m_file) return false;
    std::error_code ec;
    // A folder can be opened by fopen on Linux and would fail only when read, so it is refused up
    // front.
    if (fs::is_directory(file, ec)) {
        errno = EISDIR;
        return false;
    }
    m_file = std::fopen(file.c_str(), "rb");
    if (!m_file) return false;
    m_utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    m_dropUtf8Mark = encoding == TextEncoding::Utf8Bom;
    // Both UTF-16 encodings start as big endian; nextUtf16 switches on an FF FE mark, so the
    // encoding passed in does not decide the byte order.
    m_bigEndian = true;
    m_atStart = true;
    m_end = false;
    m_buffer.clear();
    m_at = m_scanned = m_unit = m_lineNumber = 0;
    return true;
}

void TextLineReader::close()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_buffer = std::string();
}

// Appends the next piece to the bytes not yet taken; false at the end.
bool TextLineReader::fill()
{
    if (m_end || !m_file) return false;
    // Drops the bytes already taken, so the buffer holds the unfinished line and what follows. In
    // byte reading both positions shift together: m_at 10 and m_scanned 14 become 0 and 4.
    if (m_at > 0) {
        m_buffer.erase(0, m_at);
        m_scanned -= m_at;
        m_at = 0;
    }
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + lf_pieceSize);
    const std::size_t got = std::fread(m_buffer.data() + had, 1, lf_pieceSize, m_file);
    m_buffer.resize(had + got);
    // A short piece is not taken as the end; only a read of zero bytes is.
    if (got == 0) m_end = true;
    return got > 0;
}

bool TextLineReader::next(std::string& line)
{
    if (!m_file) return false;
    const bool got = m_utf16 ? nextUtf16(line) : nextBytes(line);
    if (got) ++m_lineNumber;
    return got;
}

bool TextLineReader::nextBytes(std::string& line)
{
    for (;;) {
        // The search goes on where the last one stopped, so a line spanning many pieces is not
        // scanned again from its start.
        const std::size_t lf = m_buffer.find('\n', m_scanned);
        if (lf != std::string::npos) {
            std::size_t end = lf;
            // The bound keeps the CR test inside this line. For "ab\r\ncd" the LF is at 3, end
            // drops to 2, the line is "ab" and m_at moves to 4.
            if (end > m_at && m_buffer[end - 1] == '\r') --end;
            line.assign(m_buffer, m_at, end - m_at);
            m_at = m_scanned = lf + 1;
            break;
        }
        // Must be set before fill(), which appends behind this point and may shift it.
        m_scanned = m_buffer.size();
        if (!fill()) {
            // Nothing is left, so a file ending in LF gives no extra empty line.
            if (m_at >= m_buffer.size()) return false;
            // A last line without LF keeps its bytes, a CR included.
            line.assign(m_buffer, m_at, std::string::npos);
            m_at = m_scanned = m_buffer.size();
            break;
        }
    }
    // Detection goes by the first two bytes, so the whole three-byte mark is compared here before
    // it is cut off.
    if (m_dropUtf8Mark && m_atStart && line.starts_with(lf_utf8Bom)) line.erase(0, lf_utf8Bom.size());
    m_atStart = false;
    return true;
}

bool TextLineReader::nextUtf16(std::string& line)
{
    if (m_atStart) {
        // The mark needs two bytes and a read may give fewer, so this fills until they are there
        // or the file ends.
        while (m_buffer.size() - m_at < 2 && fill()) {}
        if (m_buffer.size() - m_at >= 2) {
            const auto b0 = static_cast<unsigned char>(m_buffer[m_at]);
            const auto b1 = static_cast<unsigned char>(m_buffer[m_at + 1]);
            if (b0 == 0xFF && b1 == 0xFE) {
                m_bigEndian = false;
                // m_unit does not move, so the unit numbers in errors start at 0 behind the mark.
                m_at += 2;
            } else if (b0 == 0xFE && b1 == 0xFF) {
                m_at += 2;
            }
        }
        m_atStart = false;
    }
    line.clear();
    const auto bad = [&](std::size_t unit) {
        return platform::UtfConversionError(
            fmt::format("line {} is not valid UTF-16 (unit {})", m_lineNumber + 1, unit), unit);
    };
    char32_t high = 0;   // a high surrogate waiting for its low half
    bool any = false;
    for (;;) {
        if (m_buffer.size() - m_at < 2) {
            if (fill()) continue;
            // At the end of the file a single byte left is half a unit; no unit seen means there
            // is no further line; a waiting high surrogate lacks its partner and was the last unit
            // passed, hence m_unit - 1.
            if (m_buffer.size() - m_at == 1)
                throw platform::UtfConversionError(
                    fmt::format("line {} is cut off inside a UTF-16 character", m_lineNumber + 1), m_unit);
            if (!any) return false;
            if (high) throw bad(m_unit - 1);
            break;
        }
        // The whole units of the piece, in one run.
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_at);
        const std::size_t units = (m_buffer.size() - m_at) / 2;
        // Offsets of the more and less significant byte within a unit: the bytes 41 00 read little
        // endian give 0x0041.
        const int hi = m_bigEndian ? 0 : 1, lo = 1 - hi;
        any = true;
        bool ended = false;
        std::size_t k = 0;
        for (; k < units; ++k) {
            const char32_t unit = static_cast<char32_t>(bytes[2 * k + hi] << 8 | bytes[2 * k + lo]);
            if (high) {
                // The error names the high surrogate, one unit back, which may have come with the
                // previous piece.
                if (unit < 0xDC00 || unit > 0xDFFF) throw bad(m_unit + k - 1);
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                platform::gf_appendUtf8(line, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
            } else if (unit < 0x80) {
                if (unit == u'\n') {
                    ended = true;
                    // The break skips the loop's own increment, so the LF is counted as taken
                    // here.
                    ++k;
                    break;
                }
                line.push_back(static_cast<char>(unit));
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                high = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                throw bad(m_unit + k);
            } else {
                platform::gf_appendUtf8(line, unit);
            }
        }
        // Only whole units are taken; an odd last byte stays in the buffer until the next piece
        // completes it.
        m_at += 2 * k;
        m_unit += k;
        if (ended) break;
    }
    // Unlike nextBytes, this also drops a CR from a last line without LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool gf_forEachTextLine(TextEncoding encoding, const fs::path& file, const std::function<void(std::string&)>& take)
{
    TextLineReader reader;
    if (!reader.open(encoding, file)) return false;
    // One string serves all lines; take may move from it, because next() sets its content anew
    // before it is handed on again.
    std::string line;
    for (;;) {
        // The try covers the reading alone, so an exception thrown by take goes on to the caller.
        try {
            if (!reader.next(line)) return true;
        } catch (const platform::UtfConversionError& e) {
            gf_log(fmt::format("{}: {}", file.string(), e.what()));
            gf_showStatus(fmt::format("conversion from error from utf16 to utf8, code: {}", e.code()), true);
            return false;
        }
        take(line);
    }
}

// ---- Utf16TextFileReader ----

Utf16TextFileReader::~Utf16TextFileReader() = default;

// Either UTF-16 value would do, as the mark in the file decides the byte order.
bool Utf16TextFileReader::open(const fs::path& file) { return m_in.open(TextEncoding::Utf16Be, file); }

void Utf16TextFileReader::close() { m_in.close(); }

void Utf16TextFileReader::readLines(std::vector<std::string>& lines)
{
    std::string line;
    while (m_in.next(line)) lines.push_back(line);
}

// ---- TextFile ----

std::vector<std::string>* TextFile::readAll(int reserve)
{
    TextFileIn in;
    if (!in.open(path)) return nullptr;
    // The room counts lines already in the vector, since reading appends to them.
    if (reserve > 0 && lines.capacity() < static_cast<std::size_t>(reserve))
        lines.reserve(static_cast<std::size_t>(reserve));
    in.readLines(lines);
    in.close();
    // The pointer is to this object's own member, and lines from an earlier call make it non-null
    // even when this file is empty.
    return lines.empty() ? nullptr : &lines;
}

// ---- detection and reading ----

TextEncoding gf_detectTextEncoding(const fs::path& file)
{
    std::ifstream in;
    // Cleared so that the log below cannot show a number left by an earlier call.
    errno = 0;
    if (!lf_openForReading(in, file)) {
        // Saved at once, because the formatting and logging may change errno.
        const int err = errno;
        gf_log(fmt::format("cannot open file {} for character encoding, err: {}", file.string(), err));
        return TextEncoding::CannotOpen;
    }
    unsigned char mark[2] = {0, 0};
    in.read(reinterpret_cast<char*>(mark), 2);
    if (in.gcount() < 2) return TextEncoding::Ansi;
    if (mark[0] == 0xFF && mark[1] == 0xFE) return TextEncoding::Utf16Le;
    if (mark[0] == 0xFE && mark[1] == 0xFF) return TextEncoding::Utf16Be;
    if (mark[0] == 0xEF && mark[1] == 0xBB) return TextEncoding::Utf8Bom;
    return TextEncoding::Ansi;
}

bool gf_readTextLines(TextEncoding encoding, const fs::path& file, std::vector<std::string>& lines)
{
    return gf_forEachTextLine(encoding, file, [&](std::string& line) { lines.push_back(std::move(line)); });
}

bool gf_readExtTextFileToStringVector(const fs::path& file, std::vector<std::string>& lines)
{
    try {
        const TextEncoding encoding = gf_detectTextEncoding(file);
        if (encoding == TextEncoding::CannotOpen) return false;
        // After a conversion error this is false, yet the lines before the bad one are already
        // appended.
        return gf_readTextLines(encoding, file, lines);
    } catch (const std::exception& e) {
        gf_log(fmt::format("gf_readExtTextFileToStringVector {}", e.what()));
        return false;
    }
}

// ---- writing ----

bool gf_writeTextFile(const std::string& text, const fs::path& file, bool newline)
{
    TextFileWriter out;
    if (!out.openReplacing(file)) return false;
    out.write(text);
    if (newline) {
        // Goes through write(), so it becomes CR LF, or completes a CR that ends the text.
        out.write("\n");
        out.flush();
    }
    // This close() is what puts the file in place; without it the destructor would throw the
    // temporary file away.
    return out.close();
}

bool gf_writeLines(const std::vector<std::string>& lines, const fs::path& file)
{
    TextFileWriter out;
    if (!out.openReplacing(file)) return false;
    // An empty list still replaces the file, leaving it with no bytes.
    for (const auto& line : lines) {
        out.writeLine(line);
        out.flush();
    }
    return out.close();
}

std::wstring gf_toWstring(const std::string& text)
{
    return platform::gf_utf8ToWide(text);
}

} // namespace jvt
