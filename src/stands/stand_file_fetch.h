#pragma once
// Which stand file describes an airport, and fetching archived stand files.
//
// Local files, relative to the program folder: airports\my_thirdparty and
// airports\my_ORBX hold link files (CODE.txt, one line naming an archived
// file) and generated stand files (CODE.xml). Archived files are named by
// references below the download site's program folder: archive/stock/CODE.xml,
// archive/ORBX/CODE.xml, archive/thirdparty/<publisher>/CODE.xml.
//
// Where they come from: with QORV_DOWNLOAD_URL set, from the download site;
// without it, from the archive that ships in the program folder ("archive"
// beside "airports"), so the program works without any download.
#include <filesystem>
#include <optional>
#include <string>

namespace jvt {

std::string gf_standFileName(const std::string& icao);   // "EHAM.xml"
std::string gf_linkFileName(const std::string& icao);    // "EHAM.txt"
std::string gf_tbloFolder();                             // "TBLO"

// The first line of a link file, cut back to its last 'l' (the l of ".xml"),
// so a trailing CR or blank falls away; a line without 'l' gives "". False
// when the file does not open or holds no line.
bool lf_readLinkFile(const std::filesystem::path& path, std::string& reference);

// The reference of the airport's stand file, first found of: the link file
// in my_thirdparty, the stand file there, the link file in my_ORBX, the stand
// file there, the stock file of the archive; "" when none.
std::string gf_findParkFile(const std::string& icao);
// Some stand file exists for the airport, locally or in the archive.
bool gf_airportFileExists(const std::string& icao);
// The archive has a stock file for the airport.
bool lf_downloadStockFile(const std::string& icao);
// Fetches an archive reference to localPath: "" on success, else "error
// downloading from on line" (logged).
std::string gf_downloadParkFile(const std::string& reference, const std::filesystem::path& localPath);

// ---- off the main loop ---------------------------------------------------
// Finding and fetching read files and may download; the 10 ms main loop hands
// them to a worker and takes the result on a later pass.

struct ParkFileFetch {
    std::string icao;
    std::string reference;   // gf_findParkFile's answer; "" when no stand file exists
    std::string error;       // of fetching an archive reference; "" when it is in place
};

// Starts a worker that finds the airport's stand file and, for an archive
// reference, fetches it to airports\park_airport.xml. False (nothing
// started) while an earlier worker's result has not been taken.
bool gf_startParkFileFetch(const std::string& icao);
// The worker's result once it is done, handed out once; empty before.
std::optional<ParkFileFetch> gf_takeParkFileFetch();
// True once for a reference the worker fetched to airports\park_airport.xml:
// the stand-file reader then reads that copy instead of fetching again.
bool gf_consumePrefetchedParkFile(const std::string& reference);

} // namespace jvt
