#pragma once
// Unique names for the parking stands of one airport record of a scenery
// file. A name met again gets the first free suffix "a" to "f"; an eighth
// stand of one base name is dropped. Once the list is decoded, every group of
// stands sharing a base name is renamed so that the largest stand keeps the
// plain name, the next largest gets "a", and so on.
#include "stands/airport_record_decoding.h"

#include <optional>
#include <unordered_set>
#include <string>
#include <vector>

namespace jvt {

// The name for a stand of this base name: base itself while it is free, else
// base + the first free of "a".."f" (suffixed is then set); none when all
// seven are taken. The name returned is added to used.
std::optional<std::string> gf_uniqueStandName(std::unordered_set<std::string>& used, const std::string& base, bool& suffixed);

// Orders each group of stands that share a base name by radius, largest first
// (equal radii keep their order), and names them base, base + "a", ...;
// clears every nameSuffixed flag.
void gf_renameDuplicateStands(std::vector<SceneryStand>& stands);

} // namespace jvt
