#pragma once
// The key lines and section headers of aircraft configuration files
// (aircraft.cfg, sim.cfg), matched by hand with the results of the whole-line,
// case-blind patterns "\s*(key)\s*=\s*(.*\S)\s*" and "\s*(\[fltsim\.)(\d+)\]\s*":
// no pattern engine, no recursion, so a line of any length or of any bytes is
// safe.
#include "liveries/scan_findings.h"

#include <string>
#include <string_view>
#include <vector>

namespace jvt {

// The value of a "key = value" line: from its first to its last non-blank
// character, never empty; empty when the line is no such line. key is given
// in lower case and matched without regard to ASCII case.
std::string gf_readKeyValue(std::string_view line, std::string_view key);
// The first non-blank character of a line in lower case ('\0' for a blank
// line): gf_readKeyValue finds nothing for a key that begins otherwise, so a
// reader asking for many keys per line asks only for those.
char gf_keyInitial(std::string_view line);

// The section number text of a line: its digits for a [fltsim.N] header,
// "10000" for a line with "[fltsim." or "[FLTSIM." that is no valid header,
// empty for a comment ("//...") or any other line.
std::string gf_fltsimNumberText(std::string_view line);

// False when the file is to be skipped: a section number beyond the int range
// (logged), or numbers that are not exactly 0, 1, 2, ... (an invalid
// configuration file). A file without any header is listed among the files
// without sections and accepted.
bool gf_checkFltsimNumbers(const std::vector<std::string>& lines, const std::string& cfgFileText,
                           ScanFindings& findings);

// The same check with the lines given one at a time.
class FltsimNumbers {
public:
    void take(std::string_view line);
    bool check(const std::string& cfgFileText, ScanFindings& findings);

private:
    std::vector<int> m_numbers;
    std::string m_incorrect;   // the first header whose number is beyond the int range
    bool m_anyIncorrect = false;
};

// A type code of a file: itself when valid, the correct code of a known
// wrong one (with a fix line), else empty (an invalid aircraft code).
std::string gf_validOrFixedType(const std::string& code, const std::string& cfgFileText, ScanFindings& findings);

// "BOE", "AIB", "EMB", "BBA" and "AED" stand for a generic livery, "ZZZ".
bool gf_isZzzCode(const std::string& code);

// The folder text of a file: its text up to, not including, its last
// separator; empty when there is none.
std::string gf_folderText(const std::string& fileText);

// The registration of a section's atc_id value, or empty when the value is
// refused (refusals are logged through the findings). The aircraft.cfg form
// cuts the value at its first ';'; the MTL package form takes it whole and
// words its messages its own way. title is the title read so far.
enum class AtcIdForm { cfg, mtl };
std::string gf_workAtcId(const std::string& value, const std::string& title, AtcIdForm form, ScanFindings& findings);

// The file-system look-ups of the section parsers: a Windows-style relative
// path below the configuration file's folder (names matched without regard to
// case, trailing dots dropped). One resolver for the whole scan keeps the
// folder listings it needed.
bool gf_scanIsDirectory(const std::filesystem::path& folder, const std::string& relative);
bool gf_scanIsRegularFile(const std::filesystem::path& folder, const std::string& relative);
// Drops the scan's folder listings (at the start of a scan).
void gf_forgetScanListings();

} // namespace jvt
