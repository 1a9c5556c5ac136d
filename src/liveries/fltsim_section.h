#pragma once
// What the two section parsers (aircraft.cfg and the MTL package form) share:
// cutting a file into [fltsim.N] sections and taking a section's key lines.
#include "frame/util/text_file.h"
#include "liveries/cfg_keys.h"

#include <cstdint>
#include <unordered_map>

#include <string>
#include <vector>

namespace jvt {

// The values one [fltsim.N] section has given so far (empty until found).
struct SectionValues {
    std::string title, codes, types, atcid, model, sim, texture;
};

// Cuts lines, given one at a time in file order, into [fltsim.N] sections:
// a header line starts a section (begin, then take with the header itself),
// every line of the section goes to take, and end closes it. Another
// section's header, a non-empty line with a '[' before index bracketLimit,
// ends the section before it; lines outside sections are dropped.
class FltsimSectionCutter {
public:
    struct Sections {
        virtual ~Sections() = default;
        virtual void begin(const std::string& header) = 0;
        virtual void take(const std::string& line) = 0;
        virtual void end() = 0;
    };
    FltsimSectionCutter(std::size_t bracketLimit, Sections& sections)
        : m_bracketLimit(bracketLimit), m_sections(sections) {}
    void line(const std::string& line);
    // After the last line: closes the section still open.
    void finish();

private:
    std::size_t m_bracketLimit;
    Sections& m_sections;
    bool m_open = false;
};

// The largest configuration file read: no aircraft.cfg or sim.cfg comes near it.
inline constexpr std::uintmax_t g_largestCfgFile = 64u << 20;

// Reads a configuration file in two passes of its lines: first, whole, the
// numbering check and the first atc_model value; then, when accepted gives
// the file's type, the sections. The file is read in pieces, so it takes its
// longest line in memory, not its size. A file larger than g_largestCfgFile
// is listed among the invalid configuration files and not read.
struct CfgFileRead {
    enum Outcome { read, cannotOpen, failed, rejected };
    Outcome outcome = failed;
    std::string atcModel;   // the first atc_model value of the file
};
CfgFileRead gf_readCfgFileHead(const ScanPath& cfgFile, TextEncoding encoding, ScanFindings& findings);
// The second pass: the file's sections; false when the file no longer reads.
bool gf_readCfgFileSections(const ScanPath& cfgFile, TextEncoding encoding, std::size_t bracketLimit,
                            FltsimSectionCutter::Sections& sections);

// Takes one line of a section into the values; true when the line ends the
// section (a title, codes, types or atc_id key given twice; the line is then
// in the findings). withCodes: atc_parking_codes is read (the aircraft.cfg form).
bool gf_takeSectionLine(SectionValues& v, const std::string& line, bool withCodes, AtcIdForm form,
                        const std::string& folderText, const std::string& header, ScanFindings& findings);

// The first of the model folder, texture folder and flight-model file (in
// the order given by form: the MTL form tests the flight model second) that
// is missing below the configuration file's folder, as "model.X", "texture.Y"
// or "Z.air"; empty when all are there.
// The file-system answers for one configuration file's sections, kept for the
// file: its sections mostly name the same model, texture and flight model.
class SectionPathChecks {
public:
    bool isDirectory(const std::filesystem::path& folder, const std::string& relative);
    bool isRegularFile(const std::filesystem::path& folder, const std::string& relative);

private:
    std::unordered_map<std::string, bool> m_directories, m_files;
};
std::string gf_missingSectionPath(const SectionValues& v, const std::filesystem::path& folder, AtcIdForm form,
                                  SectionPathChecks& checks);

} // namespace jvt
