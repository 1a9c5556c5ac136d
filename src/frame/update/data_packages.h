#pragma once
// The two data packages of the download site, each a zip archive whose last
// file entry is unpacked (as text) into the file the caller names, whatever
// the entry is called (its name never becomes a path):
//   reference data base      "dbase/dbase.zip"
//   registration-code tables "aig/AIG-regcodes.zip"
// Without a download site (QORV_DOWNLOAD_URL unset), and when the site's
// copy cannot be had (a failed or skipped download, an archive that cannot
// be unpacked, an entry that unpacks to more than 64 MB), the copy shipped in
// the program folder, input/dbase.zip or input/AIG-regcodes.zip, is unpacked
// instead, with a log line saying so. A package the site failed to deliver is
// not fetched again in the same start-up. The downloaded zip is deleted
// afterwards, whether unpacking worked or not.
#include <filesystem>

namespace jvt {

// True when destination now holds the package's entry. On a failed download
// the log gets "downloading dbase failed?" (or "downloading AIG-regcodes
// failed?"); when an archive cannot be unpacked, "unzipping dbase failed?"
// (or "unzipping AIG-regcodes failed?") with the reason on the next line.
// False when neither the site's nor the shipped copy could be unpacked: after
// a failed download destination is then unchanged, after a failed unpacking
// it is deleted.
bool gf_downloadDbase(const std::filesystem::path& destination);
bool gf_downloadAigRegcodes(const std::filesystem::path& destination);

// Every package is fetched from the site again (the start of a start-up).
void gf_forgetFailedPackages();

// The shipped copies, relative to the program folder.
inline constexpr const char* g_shippedDbaseZip = "input/dbase.zip";
inline constexpr const char* g_shippedAigRegcodesZip = "input/AIG-regcodes.zip";

} // namespace jvt
