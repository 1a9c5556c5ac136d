#pragma once
// The scanned-livery catalogue, output\LiveriesScanned.xml: the meta block,
// then <liveries> with one <liv airl type [cargo="true"] title atcid/> per livery.
#include "liveries/scan_files.h"

namespace jvt {

// Writes g_liveries, in its present order, to the catalogue (through a
// temporary file) and logs "{} liveries in {}". An empty list writes nothing.
void gf_writeLiveriesScanned(const ProgramFile& file = g_liveriesScannedFile);

// Replaces g_liveries by the catalogue's liveries (priority 0) and logs
// "No scan done, {} liveries read from {}". Throws UserErrorException 51 (no
// file or not XML), 52 (no <liveries>) or 53 (no liveries); g_liveries is
// then empty.
void gf_readLiveriesScanned(const ProgramFile& file = g_liveriesScannedFile);

} // namespace jvt
