#pragma once
// Learned stand files: what was learned at an airport on top of its base
// stand file (changed and manual stands, the learned use of every stand, the
// park settings in force there), below airports\learned. A learned file that
// carries the parameter handmade replaces the base file's stands entirely.
#include "stands/stand_file.h"

#include <string>
#include <vector>

namespace jvt {

// The learned path of a base file's reference, in the program's '\' form:
//   archive/stock/EHAM.xml                -> airports\learned\stock\EHAM.xml
//   archive/thirdparty/Big%20Pub/EHAM.xml -> airports\learned\thirdparty\Big Pub\EHAM.xml
//   airports\my_thirdparty\EHAM.xml       -> airports\learned\thirdparty\<publisher>\EHAM.xml
//   airports\my_ORBX\EHAM.xml             -> airports\learned\ORBX\EHAM.xml
// anything else is returned as it is. A publisher that is not a plain folder
// name (empty, ".", "..", with '\' '/' or ':') becomes "unknown", so that no
// file name taken from a stand file leads outside the learned folder.
std::string gf_localParkFilePath(const std::string& reference, const std::string& publisher);

// A publisher as one folder name (see above).
std::string gf_publisherFolderName(const std::string& publisher);

// Reads the learned file (which exists) over the stands of the base file:
// an unloadable file is copied to its ".0.xml" name and left alone; then the
// meta check, the airport-name check, the eleven park settings, and either
// the handmade stands or the manual and learned stands. Sets g_apfHandmade.
// Throws only StandReadCutShort (an exit during the read). Main-loop thread.
void gf_readLearned(const std::string& path, const ApfInfo& base, std::vector<Stand>& stands);

// MAX_FIT := halfHours clamped to 0..47, MAX_FIT_FL := MAX_FIT * 0.5 + 0.5
// hours, shown and logged.
void lf_setMaxFit(int halfHours);

} // namespace jvt
