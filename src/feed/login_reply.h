#pragma once
// What a login reply of the traffic service says, read over plain data.
#include "feed/json_access.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jvt {

struct LoginReading {
    bool accepted = false;
    int status = 0;              // the reply's status; 100 when it had none
    std::string failure;         // why a login failed, for the status line
    int rrl = 2000;              // held to the sane range
    int wrrl = 2000;
    std::string server = "?";
    bool professional = false;
    std::string guid;
    std::int64_t expiry = 0;
    int days = 0;
    std::string accountLine;     // "RT {} license, {} day{} left"
    bool expirySoon = false;     // days <= 2
};

// A login counts as accepted only with status 200: 401, 403, any other code
// and a reply without status are failed logins.
LoginReading gf_readLoginReply(const Json& reply, std::int64_t nowSeconds);

// "RT {} license, {} day{} left".
std::string gf_accountLine(bool professional, int days);

// The status line of a failed login with that status (100: no status).
std::string gf_loginFailureText(int status);

// What a refused login means, for 400 .. 500; empty for other codes.
std::string gf_serviceStatusText(int status);

} // namespace jvt
