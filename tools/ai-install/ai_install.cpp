/*
 * Builds a folder tree from a manifest with one command per line. gf_layOutAiInstall reads the
 * lines, lf_fields splits each one, and lf_run carries it out below treeRoot with the file
 * helpers. Commands run from top to bottom and can rely on what earlier lines made, so their order
 * matters. The first failure throws and leaves the work of the lines before it in place.
 */
#include "ai_install.h"

#include "platform/system/utf.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace jvt::tools {

namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so line ends and byte order marks come through unchanged. An empty file
// gives an empty string.
std::string lf_read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders and replaces an existing file.
void lf_write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// The separator is a bar with a blank on both sides, so "a|b" stays one field. The result has at
// least one field, and a line ending in " | " has an empty last one.
std::vector<std::string> lf_fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find(" | ", start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return fields;
        start = bar + 3;
    }
}

// Only \n and \r are replaced; other backslashes stay as they are. The backslash has no escape of
// its own, so two of them before an n give one backslash and a line feed.
std::string lf_unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
            out += text[i + 1] == 'n' ? '\n' : '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Changes ASCII letters only, which leaves the bytes of multi-byte UTF-8 characters alone.
std::string lf_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string lf_trim(const std::string& text)
{
    // Carriage returns count as blanks, so lines with Windows ends need no other care.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The file's text as UTF-8 (a UTF-16 LE file with its mark converted).
std::string lf_text(const fs::path& file)
{
    std::string bytes = lf_read(file);
    // The casts matter where char is signed, as 0xFF would then compare as -1.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string wide;
        // Starts behind the mark and joins low byte and high byte; an odd last byte is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        return platform::gf_utf16ToUtf8(wide);
    }
    return bytes;
}

// A Windows name: no '/', ':', '*', '?', '"', '<', '>', '|'; trailing dots and blanks dropped.
bool lf_windowsPath(std::string value, fs::path& out)
{
    if (value.find_first_of("/:*?\"<>|") != std::string::npos)
        return false;
    out.clear();
    std::size_t start = 0;
    // The <= lets an empty value or a trailing backslash give one last empty name, which is
    // skipped. After the last name, start is size + 1 and the loop ends.
    while (start <= value.size()) {
        std::size_t end = value.find('\\', start);
        if (end == std::string::npos) end = value.size();
        std::string name = value.substr(start, end - start);
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        // A name of dots alone is empty by now, so ".." adds nothing to the path.
        if (!name.empty()) out /= name;
        start = end + 1;
    }
    return !out.empty();
}

// Creates the model and texture folders and the .air file that each [fltsim.N] section of a cfg
// names, beside that cfg. A section is complete only when the next header or the end of the file
// is reached, hence the flush in both places.
void lf_makeParts(const fs::path& cfg)
{
    std::istringstream lines(lf_text(cfg));
    const fs::path folder = cfg.parent_path();
    std::string line, model, texture, sim;
    bool inSection = false, hasModel = false, hasTexture = false, hasSim = false;
    auto flush = [&] {
        if (!inSection)
            return;
        fs::path part;
        // An empty model gives "model.", which loses its dot and becomes the folder "model". The
        // texture works the same way.
        if (lf_windowsPath("model." + model, part)) fs::create_directories(folder / part);
        if (lf_windowsPath("texture." + texture, part)) fs::create_directories(folder / part);
        // An .air file that is already there keeps its content.
        if (lf_windowsPath(sim + ".air", part) && !fs::exists(folder / part)) lf_write(folder / part, "");
    };
    while (std::getline(lines, line)) {
        const std::string trimmed = lf_trim(line);
        if (trimmed.starts_with("[")) {
            flush();
            inSection = lf_lower(trimmed).starts_with("[fltsim.");
            // Cleared so that a section does not inherit values from the one before.
            model.clear(), texture.clear(), sim.clear();
            hasModel = hasTexture = hasSim = false;
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        const std::string key = lf_lower(lf_trim(trimmed.substr(0, equals)));
        const std::string value = lf_trim(trimmed.substr(equals + 1));
        // The first value that is not empty wins: "model=" followed by "model=b" gives "b".
        if (key == "model" && !hasModel) model = value, hasModel = !value.empty();
        else if (key == "texture" && !hasTexture) texture = value, hasTexture = !value.empty();
        else if (key == "sim" && !hasSim) sim = value, hasSim = !value.empty();
    }
    flush();
}

// "real:..." in the real-file folder, "fixture:..." beside the manifest.
fs::path lf_source(const std::string& source, const fs::path& sourceRoot, const fs::path& manifestFolder)
{
    // 5 and, below, 8 are the lengths of the prefixes cut off.
    if (source.starts_with("real:"))
        return sourceRoot / source.substr(5);
    if (source.starts_with("fixture:"))
        return manifestFolder / source.substr(8);
    throw std::runtime_error("a source starts with real: or fixture:");
}

void lf_run(const std::vector<std::string>& f, const fs::path& sourceRoot, const fs::path& manifestFolder,
            const fs::path& treeRoot)
{
    // The count includes the command itself, so copy with source and target needs 3.
    auto need = [&](std::size_t n) {
        if (f.size() != n)
            throw std::runtime_error("wrong number of fields");
    };
    const std::string& command = f[0];
    if (command == "copy") {
        need(3);
        lf_write(treeRoot / f[2], lf_read(lf_source(f[1], sourceRoot, manifestFolder)));
    } else if (command == "utf16") {
        need(3);
        const std::u16string wide = platform::gf_utf8ToUtf16(lf_read(lf_source(f[1], sourceRoot, manifestFolder)));
        // Writes the little-endian mark and then the low byte first: 'A' becomes 41 00.
        std::string bytes = "\xFF\xFE";
        for (char16_t c : wide) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        lf_write(treeRoot / f[2], bytes);
    } else if (command == "write") {
        need(3);
        lf_write(treeRoot / f[1], lf_unescape(f[2]));
    } else if (command == "parts") {
        need(2);
        // Reads the cfg from the tree, so an earlier line must have put it there.
        lf_makeParts(treeRoot / f[1]);
    } else if (command == "mkdir") {
        need(2);
        fs::create_directories(treeRoot / f[1]);
    } else if (command == "rename") {
        need(3);
        // Unlike copy and write, this creates no parent folder, so the target's folder must exist.
        fs::rename(treeRoot / f[1], treeRoot / f[2]);
    } else if (command == "remove") {
        need(2);
        // A path that does not exist is no error.
        fs::remove_all(treeRoot / f[1]);
    } else if (command == "link") {
        need(3);
        fs::create_directories((treeRoot / f[1]).parent_path());
        // The target is stored as written, so a relative one counts from the link's own folder and
        // not from treeRoot.
        fs::create_directory_symlink(f[2], treeRoot / f[1]);
    } else {
        throw std::runtime_error("unknown command");
    }
}

} // namespace

void gf_layOutAiInstall(const fs::path& manifest, const fs::path& sourceRoot, const fs::path& treeRoot)
{
    std::istringstream lines(lf_read(manifest));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so the number in an error message is the one an
        // editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment needs its # in the first column.
        if (line.empty() || line[0] == '#')
            continue;
        try {
            lf_run(lf_fields(line), sourceRoot, manifest.parent_path(), treeRoot);
        } catch (const std::exception& e) {
            // Adds the place to the message, as in "list.txt:12: unknown command".
            throw std::runtime_error(manifest.string() + ":" + std::to_string(number) + ": " + e.what());
        }
    }
}

} // namespace jvt::tools
