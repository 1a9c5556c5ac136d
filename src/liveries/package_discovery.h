#pragma once
// The AI aircraft folders that the simulator knows: the SimObjects components
// of the active add-on packages of add-ons.cfg, then the active entries of
// simobjects.cfg. Both append to the scan's folder list (Windows path texts),
// in the order found, duplicates kept.
#include <string>
#include <vector>

namespace jvt {

void gf_readAddOnsCfg(std::vector<std::string>& folders);
void gf_readSimObjectsCfg(std::vector<std::string>& folders);

// The SimObjects folders of one package's add-on.xml, appended as they stand.
void gf_exploreAddOnXml(std::vector<std::string>& folders, const std::string& packageFolder);

// The folder of a Path line of simobjects.cfg given the installation folder;
// empty for the simulator's own object folders and for lines without a path.
std::string gf_simObjectsEntryPath(const std::string& line, const std::string& installPath);

} // namespace jvt
