// libFuzzer target: a login reply through the login reading.
#include "feed/json_access.h"
#include "feed/login_reply.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const jvt::Json reply = jvt::gf_parseReply(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)jvt::gf_readLoginReply(reply, 1'724'517'000);
    } catch (const std::exception&) {
        // a malformed reply: logged by the login
    }
    return 0;
}
