#pragma once
// The scanned-livery catalogue, output\LiveriesScanned.xml: the meta block,
// then <liveries> with one <liv airl type [cargo="true"] title atcid/> per livery.
#include "frame/log/exceptions.h"
#include "liveries/scan_files.h"

#include <string>

namespace jvt {

// Writes g_liveries, in its present order, to the catalogue (through a
// temporary file) and logs "{} liveries in {}". An empty list writes nothing.
// False when the catalogue could not be saved (the previous one, if any, is
// then as it was).
bool gf_writeLiveriesScanned(const ProgramFile& file = g_liveriesScannedFile);

// A catalogue that cannot be read back: missing or not XML (51), without
// <liveries> (52), without liveries (53), or a path that cannot be checked.
class CatalogueDamagedError : public UserErrorException {
public:
    CatalogueDamagedError(int code, const std::string& message, std::string reason)
        : UserErrorException(code, message), m_reason(std::move(reason)) {}
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

// Replaces g_liveries by the catalogue's liveries (priority 0) and logs
// "No scan done, {} liveries read from {}". Throws CatalogueDamagedError 51
// (no file, a path that cannot be checked, or not XML), 52 (no <liveries>) or
// 53 (no liveries); g_liveries is then empty.
void gf_readLiveriesScanned(const ProgramFile& file = g_liveriesScannedFile);

} // namespace jvt
