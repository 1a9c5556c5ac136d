/*
 * Finds the test data from where the test program lies, and gives tests folders and files to work
 * on. The data folders are compiled in as macros and go through lf_anchored, which resolves a
 * relative one against outputDir(). TempDir and ScopedCurrentDir act in the constructor and undo
 * it in the destructor, which takes errors in an error_code because an exception leaving a
 * destructor would end the program.
 */
#include "support/paths.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace jvt::test {

std::filesystem::path outputDir()
{
    std::error_code ec;
    // On Linux this link names the running program, so the answer does not depend on the current
    // folder. The current folder is used only if the link cannot be read.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

namespace {
// A compiler cache that rewrites absolute paths may hand the build's folders in
// relative to the build folder, where the test programs are; tests change their
// current folder, so such a path is anchored there once.
std::filesystem::path lf_anchored(const char* dir)
{
    std::filesystem::path path(dir);
    if (path.is_absolute()) return path;
    // Works on the text alone, without the disk: /b/tests and ../data give /b/data.
    return (outputDir() / path).lexically_normal();
}
}  // namespace

std::filesystem::path sourceDir() { return lf_anchored(QORV_SOURCE_DIR); }
std::filesystem::path fixturesDir() { return lf_anchored(QORV_TEST_DATA_DIR); }
std::filesystem::path realdataDir() { return lf_anchored(QORV_REALDATA_DIR); }

TempDir::TempDir()
{
    // The process number keeps parallel test programs apart, the atomic counter the objects within
    // one program.
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("qorv-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // False without an error means the folder already exists, perhaps left by an earlier
        // process with the same number; the loop then tries the next number, so the folder is new
        // and empty.
        if (std::filesystem::create_directories(candidate, ec)) {
            m_path = candidate;
            return;
        }
        if (ec) throw std::runtime_error("cannot create " + candidate.string() + ": " + ec.message());
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& dir) : m_previous(std::filesystem::current_path())
{
    // m_previous is already set here. If this throws, the destructor does not run and the current
    // folder has not changed.
    std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    // A file that is missing or empty gives an empty string, not an exception.
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& content)
{
    // A bare file name has no parent to create and goes into the current folder.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

void writeMinimalAiPackage(const std::filesystem::path& cDrive)
{
    writeFile(cDrive / "ProgramData" / "Lockheed Martin" / "Prepar3D v5" / "simobjects.cfg",
              "[Entry.0]\r\nTitle=AI\r\nPath=C:\\AI\r\nActive=True\r\n");
    // Must agree with Path=C:\AI above, as texture=dlh must with the folder texture.dlh below.
    const std::filesystem::path package = cDrive / "AI" / "A320";
    writeFile(package / "aircraft.cfg", "[fltsim.0]\ntitle=Test A320 Lufthansa\nsim=a320\nmodel=\ntexture=dlh\n"
                                        "atc_parking_codes=DLH\n\n[General]\natc_model=A320\n");
    std::filesystem::create_directories(package / "model");
    std::filesystem::create_directories(package / "texture.dlh");
    writeFile(package / "a320.air", "");
}

int countOccurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    // Going on at + 1 instead of behind the match finds overlaps: "aa" is found 3 times in "aaaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace jvt::test
