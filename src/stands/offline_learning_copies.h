#pragma once
// The last step of the add-on airport scan: the stand files it generated for
// airports whose archived stock file is fit for offline learning (it holds
// learned use, over at least two weeks) are copied into the folder TBLO, which
// the user is asked to send to the maker.
#include <atomic>
#include <optional>
#include <string>

namespace jvt {

// The number of files copied into TBLO by the last scan.
extern std::atomic<int> g_tbloCopies;

// A stand file with Qf_real or Qf_soft at least 0 and WEEK at least 2.
bool gf_isSuitableStandFile(std::optional<int> qfReal, std::optional<int> qfSoft, std::optional<int> week);

// Downloads the airport's stock archive file into the temporary CODE.xml of
// the program folder (removed again) and judges it; a failed download or load
// gives the warning "CODE Not suitable for offline learning" and false.
bool gf_isSuitableForOfflineLearning(const std::string& code);

// The copy step: first the ORBX, then the thirdparty stand files; sets
// MainWindow::allOrbxDone and g_tbloCopies. File-system errors are thrown.
void gf_copyForOfflineLearning();

// The maker's address the zip warning names.
inline constexpr const char* g_supportMailAddress = "support@qorv-p3d.example";

} // namespace jvt
