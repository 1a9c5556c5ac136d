#pragma once
// Plain text files: the encodings of the simulator's files (ANSI, UTF-8 with or
// without byte-order mark, UTF-16 either byte order), line readers that drop
// CR LF / LF line ends, and writers that end lines with CR LF.
// Lines come back as std::string; UTF-16 text comes back as UTF-8.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

// Found from a file's first bytes by gf_detectTextEncoding.
enum class TextEncoding : int {
    Ansi = 0,        // no byte-order mark (every file that is none of the next)
    Utf16Le = 1,     // FF FE
    Utf16Be = 2,     // FE FF
    Utf8Bom = 3,     // EF BB
    Utf8 = 4,        // never given by detection; read like Ansi
    CannotOpen = 5,  // the file cannot be opened
};

// An input text file. A line ends at LF; a CR right before the LF is not part
// of the line; all other bytes pass unchanged.
class TextFileIn {
public:
    TextFileIn() = default;
    virtual ~TextFileIn();
    TextFileIn(const TextFileIn&) = delete;
    TextFileIn& operator=(const TextFileIn&) = delete;

    bool open(const std::filesystem::path& file);
    bool isOpen() const { return m_in.is_open(); }
    void close();
    // Appends every line (empty ones and a last one without LF included).
    void readLines(std::vector<std::string>& lines);
    void readLinesToList(std::list<std::string>& lines);

private:
    bool readLine(std::string& line);
    std::ifstream m_in;
};

// An output text file: every LF written becomes CR LF on disk (a CR LF already
// in the text is written as it is).
//
// open() writes the file in place. openReplacing() writes to a temporary file
// beside it and puts it in place only on a successful close(), so a failed or
// abandoned write leaves the previous file untouched.
class TextFileWriter {
public:
    TextFileWriter() = default;
    virtual ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    bool open(const std::filesystem::path& file);
    bool openReplacing(const std::filesystem::path& file);
    bool isOpen() const { return m_out.is_open(); }
    void write(std::string_view text);
    void writeLine(std::string_view text) { write(text); write("\n"); }
    void flush();
    bool good() const { return m_out.good(); }
    // Flushes and closes; true when everything written reached the file (and,
    // for openReplacing, the file was put in place).
    bool close();

private:
    std::ofstream m_out;
    std::filesystem::path m_target;   // set for openReplacing
    std::filesystem::path m_temp;
    bool m_lastWasCr = false;
};

// A text file read line by line in pieces of a fixed size, so that reading
// takes the piece and the longest line in memory, whatever the file's size.
// The lines are those of gf_readTextLines for the encoding: LF ends a line and
// a CR right before it is dropped; a UTF-8 mark is dropped from the first
// line; UTF-16 (either byte order by its mark, big endian without one) comes
// back as UTF-8 with a trailing CR dropped from every line.
class TextLineReader {
public:
    TextLineReader() = default;
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // False when the file does not open or this reader is already open.
    bool open(TextEncoding encoding, const std::filesystem::path& file);
    bool isOpen() const { return m_file != nullptr; }
    void close();
    // The next line; false at the end of the file. A UTF-16 line that does not
    // convert (or a character cut off at the end) throws
    // platform::UtfConversionError; the lines before it were given.
    bool next(std::string& line);

private:
    bool fill();
    bool nextBytes(std::string& line);
    bool nextUtf16(std::string& line);

    std::FILE* m_file = nullptr;
    bool m_utf16 = false, m_bigEndian = true, m_dropUtf8Mark = false, m_atStart = true, m_end = false;
    std::string m_buffer;
    std::size_t m_at = 0, m_scanned = 0;
    std::size_t m_unit = 0, m_lineNumber = 0;   // UTF-16 units passed, lines given
};

// Hands every line of the file, read by its encoding, to take; true when the
// whole file was read (false when it does not open or a UTF-16 line does not
// convert, which is logged and shown as gf_readTextLines does).
bool gf_forEachTextLine(TextEncoding encoding, const std::filesystem::path& file,
                        const std::function<void(std::string& line)>& take);

// A UTF-16 input file. The byte order comes from a leading byte-order mark
// (FF FE little endian, FE FF big endian), which is dropped; without a mark
// the file is read big endian.
class Utf16TextFileReader {
public:
    Utf16TextFileReader() = default;
    virtual ~Utf16TextFileReader();
    Utf16TextFileReader(const Utf16TextFileReader&) = delete;
    Utf16TextFileReader& operator=(const Utf16TextFileReader&) = delete;

    // False when the file does not open or this reader is already open.
    bool open(const std::filesystem::path& file);
    void close();
    // Appends each line converted to UTF-8 (a trailing U+000D dropped). A line
    // that is not valid UTF-16 ends the reading with platform::UtfConversionError;
    // the lines before it stay appended.
    void readLines(std::vector<std::string>& lines);

private:
    TextLineReader m_in;
};

// A file path with its lines, filled by readAll.
struct TextFile {
    std::filesystem::path path;
    std::vector<std::string> lines;

    // Appends the file's lines (not cleared first), with room for at least
    // reserve lines; the lines when there is at least one, else null.
    std::vector<std::string>* readAll(int reserve);
};

TextEncoding gf_detectTextEncoding(const std::filesystem::path& file);
// Reads the whole file by its encoding, appending to lines; true when read.
bool gf_readTextLines(TextEncoding encoding, const std::filesystem::path& file, std::vector<std::string>& lines);
// Detection and reading in one call: what readers of outside files use.
bool gf_readExtTextFileToStringVector(const std::filesystem::path& file, std::vector<std::string>& lines);

// Replace the file with the text (plus a line end when newline is set) or the
// lines (each followed by a line end). The text is written to a temporary file
// first, so a failed write keeps the previous file. False when the file could
// not be written.
bool gf_writeTextFile(const std::string& text, const std::filesystem::path& file, bool newline);
bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& file);

// Narrow text (UTF-8, the file-system encoding here) to wide characters, as a
// narrow file name becomes a path. Throws platform::UtfConversionError on bytes
// that are not UTF-8.
std::wstring gf_toWstring(const std::string& text);

} // namespace jvt
