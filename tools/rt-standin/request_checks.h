#pragma once
// What the program sends, checked field by field: which request it is, the
// form fields each request must carry (and no others), and their formats.
#include <string>
#include <string_view>
#include <vector>

#include "rt-standin/form.h"
#include "rt-standin/scenario.h"
#include "rt-standin/tracks.h"

namespace jvt::standin {

struct CheckedRequest {
    Endpoint endpoint = Endpoint::Unknown;
    ParsedForm form;
    std::vector<std::string> problems; // empty = well-formed
    std::string guid;                  // decoded; empty when absent
    std::string license;               // auth only
    Box box;                           // traffic and parked
    int bufferCount = 5, bufferTime = 6;
    std::string airports;              // weather
};

// Tells the request apart by path and query type and checks its fields.
// `software` is the software name the login must carry.
CheckedRequest gf_checkRequest(std::string_view path, std::string_view body, std::string_view software);

} // namespace jvt::standin
