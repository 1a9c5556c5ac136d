#pragma once
// The two data packages of the download site, each a zip archive with one XML
// entry that is unpacked (as text) into the file the caller names:
//   reference data base      "dbase/dbase.zip", entry "dbase.xml"
//   registration-code tables "aig/AIG-regcodes.zip", entry "AIG-regcodes.xml"
// Without a download site (QORV_DOWNLOAD_URL unset) the copy shipped in the
// program folder, input/dbase.zip or input/AIG-regcodes.zip, is unpacked
// instead. Only the named entry is ever unpacked; the downloaded zip is
// deleted afterwards, whether unpacking worked or not.
#include <filesystem>

namespace jvt {

// True when destination now holds the package's entry. On a failed download
// the log gets "downloading dbase failed?" (or "downloading AIG-regcodes
// failed?") and destination is unchanged; when the archive cannot be
// unpacked, "unzipping dbase failed?" (or "unzipping AIG-regcodes failed?")
// with the reason on the next line, and destination is deleted.
bool gf_downloadDbase(const std::filesystem::path& destination);
bool gf_downloadAigRegcodes(const std::filesystem::path& destination);

// The shipped copies, relative to the program folder.
inline constexpr const char* g_shippedDbaseZip = "input/dbase.zip";
inline constexpr const char* g_shippedAigRegcodesZip = "input/AIG-regcodes.zip";

} // namespace jvt
