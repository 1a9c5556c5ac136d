#pragma once
// Least version of the steps around the scan that the livery indexes and the
// registration-code tables own, until they are built: processing the
// catalogue only shows the livery count, and no don't-use titles are read.
// Replace with the livery indexes and the registration-code tables.

namespace jvt {

// Sets the window's livery count to the size of g_liveries.
void gf_processScannedLiveries();
// The don't-use titles of the downloaded registration data (input/temp.xml)
// and of the user's files in input/my_regcodes, into g_dontUseTitles.
void gf_readAigDontUseTitles(const char* file);
void gf_readMyDontUseTitles();

} // namespace jvt
