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
    temp += ".tmp";
    return temp;
}

} // namespace

// ---- TextFileIn ----

TextFileIn::~TextFileIn() { lf_closeQuietly(m_in); }

bool TextFileIn::open(const fs::path& file) { return !m_in.is_open() && lf_openForReading(m_in, file); }

void TextFileIn::close() { lf_closeQuietly(m_in); }

bool TextFileIn::readLine(std::string& line)
{
    if (!std::getline(m_in, line)) return false;
    if (!line.empty() && line.back() == '\r' && !m_in.eof()) line.pop_back();
    return true;
}

void TextFileIn::readLines(std::vector<std::string>& lines)
{
    std::string line;
    while (readLine(line)) lines.push_back(line);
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
    m_target.clear();
    m_temp.clear();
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
    m_target = file;
    m_temp = temp;
    m_lastWasCr = false;
    return true;
}

void TextFileWriter::write(std::string_view text)
{
    if (!m_out.is_open()) return;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        const bool hasCr = i > 0 ? text[i - 1] == '\r' : m_lastWasCr;
        m_out.write(text.data() + start, static_cast<std::streamsize>(i - start));
        m_out.write(hasCr ? "\n" : "\r\n", hasCr ? 1 : 2);
        start = i + 1;
    }
    m_out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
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
    bool ok = m_out.good();
    m_out.close();
    ok = ok && !m_out.fail();
    m_out.clear();
    if (!m_temp.empty()) {
        const fs::path temp = m_temp, target = m_target;
        m_temp.clear();
        m_target.clear();
        if (!ok) {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
        return lf_putInPlace(temp, target);
    }
    return ok;
}

// ---- Utf16TextFileReader ----

Utf16TextFileReader::~Utf16TextFileReader() { lf_closeQuietly(m_in); }

bool Utf16TextFileReader::open(const fs::path& file) { return !m_in.is_open() && lf_openForReading(m_in, file); }

void Utf16TextFileReader::close() { lf_closeQuietly(m_in); }

void Utf16TextFileReader::readLines(std::vector<std::string>& lines)
{
    if (!m_in.is_open()) return;
    std::string bytes{std::istreambuf_iterator<char>(m_in), std::istreambuf_iterator<char>()};
    m_in.clear();

    std::size_t pos = 0;
    bool bigEndian = true;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            bigEndian = false;
            pos = 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            pos = 2;
        }
    }
    const std::size_t units = (bytes.size() - pos) / 2;
    const bool oddByte = (bytes.size() - pos) % 2 != 0;

    std::u16string line;
    std::string utf8;
    std::size_t lineStart = 0;   // index of the line's first unit, for messages
    const auto emit = [&]() {
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        std::size_t bad = 0;
        if (!platform::gf_tryUtf16ToUtf8(line, utf8, &bad))
            throw platform::UtfConversionError(
                fmt::format("line {} is not valid UTF-16 (unit {})", lines.size() + 1, lineStart + bad),
                lineStart + bad);
        lines.push_back(utf8);
        line.clear();
    };
    for (std::size_t u = 0; u < units; ++u) {
        const auto hi = static_cast<unsigned char>(bytes[pos + 2 * u + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[pos + 2 * u + (bigEndian ? 1 : 0)]);
        const auto unit = static_cast<char16_t>((hi << 8) | lo);
        if (unit == u'\n') {
            emit();
            lineStart = u + 1;
        } else {
            line.push_back(unit);
        }
    }
    if (oddByte)
        throw platform::UtfConversionError(
            fmt::format("line {} is cut off inside a UTF-16 character", lines.size() + 1), units);
    if (!line.empty()) emit();
}

// ---- TextFile ----

std::vector<std::string>* TextFile::readAll(int reserve)
{
    TextFileIn in;
    if (!in.open(path)) return nullptr;
    if (reserve > 0 && lines.capacity() < static_cast<std::size_t>(reserve))
        lines.reserve(static_cast<std::size_t>(reserve));
    in.readLines(lines);
    in.close();
    return lines.empty() ? nullptr : &lines;
}

// ---- detection and reading ----

TextEncoding gf_detectTextEncoding(const fs::path& file)
{
    std::ifstream in;
    errno = 0;
    if (!lf_openForReading(in, file)) {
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
    switch (encoding) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        Utf16TextFileReader reader;
        if (!reader.open(file)) return false;
        try {
            reader.readLines(lines);
        } catch (const platform::UtfConversionError& e) {
            gf_log(fmt::format("{}: {}", file.string(), e.what()));
            gf_showStatus(fmt::format("conversion from error from utf16 to utf8, code: {}", e.code()), true);
            return false;
        } catch (const std::runtime_error& e) {
            gf_showStatus(std::string("conversion from error from utf16 to utf8: ") + e.what(), true);
            return false;
        }
        return true;
    }
    case TextEncoding::Utf8Bom: {
        TextFileIn in;
        if (!in.open(file)) return false;
        const std::size_t first = lines.size();
        in.readLines(lines);
        // Detection looks at two bytes only: drop the mark only when all three are there.
        if (lines.size() > first && lines[first].starts_with(lf_utf8Bom)) lines[first].erase(0, lf_utf8Bom.size());
        return true;
    }
    default: {
        TextFileIn in;
        if (!in.open(file)) return false;
        in.readLines(lines);
        return true;
    }
    }
}

bool gf_readExtTextFileToStringVector(const fs::path& file, std::vector<std::string>& lines)
{
    try {
        const TextEncoding encoding = gf_detectTextEncoding(file);
        if (encoding == TextEncoding::CannotOpen) return false;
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
        out.write("\n");
        out.flush();
    }
    return out.close();
}

bool gf_writeLines(const std::vector<std::string>& lines, const fs::path& file)
{
    TextFileWriter out;
    if (!out.openReplacing(file)) return false;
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
