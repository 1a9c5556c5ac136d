#pragma once
// Where tests find their data, and a scratch folder per test.
#include <filesystem>
#include <string>

namespace jvt::test {

std::filesystem::path sourceDir();    // the repository
std::filesystem::path fixturesDir();  // tests/fixtures
std::filesystem::path realdataDir();  // the shared real-data folder
// Where a test leaves its outputs (tables, pictures): the folder of the test
// program, i.e. the build folder, whatever the current folder is.
std::filesystem::path outputDir();

// A fresh empty folder for the running test, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Changes the current folder for the life of a scope.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::filesystem::path& dir);
    ~ScopedCurrentDir();

private:
    std::filesystem::path m_previous;
};

std::string readFile(const std::filesystem::path& file);
// One AI package (C:\AI\A320, one livery) announced by the simulator's
// simobjects.cfg, on the C: drive that cDrive stands for, so that the
// program's livery scan finds a livery.
void writeMinimalAiPackage(const std::filesystem::path& cDrive);

// How often part occurs in text (overlapping occurrences counted).
int countOccurrences(const std::string& text, const std::string& part);
void writeFile(const std::filesystem::path& file, const std::string& content);

} // namespace jvt::test
