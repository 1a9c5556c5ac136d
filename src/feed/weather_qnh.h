#pragma once
// The QNH of a weather reply, read over plain data.
#include "feed/json_access.h"

#include <string>
#include <vector>

namespace jvt {

struct QnhReading {
    bool found = false;                 // the reply had a QNH (then qnh holds it, hPa)
    int qnh = 1013;
    bool publish = false;               // within 930..1080 and new (or 1013)
    std::vector<std::string> logLines;  // what the reading logs
};

// data.QNH of a weather reply of status 200: an integer as it is, a decimal
// rounded, a text read as a whole number (1013 when it is none); above 1080
// it is hundredths of an inch of mercury. A value outside 930..1080, however
// large, is logged as strange and not published. replyText is the reply as received
// (named in the log lines).
QnhReading gf_readQnh(const Json& reply, const std::string& replyText, int lastQnh);

// Hundredths of an inch of mercury to hPa, rounded (halves away from zero).
double gf_inHgHundredthsToHpa(double value);

} // namespace jvt
