#pragma once
// A file written from its start, opened without following a link: a link
// planted where the file should be makes the open fail instead of writing
// through it to the link's target.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace jvt::platform {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file or empties it; false (problem says why) when it cannot
    // be opened, or when a link or anything but a plain file is in its place.
    bool open(const std::filesystem::path& path, std::string* problem = nullptr);
    bool isOpen() const { return m_file != nullptr; }
    // Buffered; nothing while closed.
    void write(std::string_view text);
    void flush();
    void close();

private:
    std::FILE* m_file = nullptr;
};

} // namespace jvt::platform
