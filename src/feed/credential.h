#pragma once
// The traffic service's credential: RealTraffic.lic, one line of JSON with
// the member "License", in the service application's folder or in the
// program folder. The key itself never reaches the log, the window or any
// file the program writes, not even inside a parser's message.
#include <filesystem>
#include <string>

namespace jvt {

// The credential in force (start-up thread; read by the login).
extern std::string g_rtLicense;

inline constexpr const char* g_licensePlaceholder = "fill in your license here";

// The service application's file: application data / "InsideSystems" / "RealTraffic.lic".
std::filesystem::path gf_rtAppLicenseFile();

// Finds the file and reads the credential into g_rtLicense; throws
// UserErrorException 899 (none usable), 900 (two different) or 901 (a file
// that cannot be read as the credential).
void gf_findRealTrafficLicense();

// Reads one candidate: "" when it cannot be opened, "?" when "License" is
// missing or empty, else its text. Throws UserErrorException 901 naming the
// file; the message never quotes the file's content.
std::string gf_readRtLicenseFile(const std::filesystem::path& path);

// Writes the template {"License":"fill in your license here","Name":"not relevant"}
// as RealTraffic.lic into the current folder.
void gf_createLicenseTemplate();

} // namespace jvt
