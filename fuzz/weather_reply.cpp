// libFuzzer target: a weather reply through the QNH reading and the rate
// limit, as the weather reader reads it.
#include "feed/json_access.h"
#include "feed/rt_readers.h"
#include "feed/weather_qnh.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const jvt::Json reply = jvt::gf_parseReply(text);
        (void)jvt::gf_replyStatus(reply);
        (void)jvt::gf_replyMessage(reply);
        (void)jvt::gf_rateLimitOf(reply, "wrrl");
        (void)jvt::gf_readQnh(reply, text, 1013);
    } catch (const std::exception&) {
        // a malformed reply: logged by the weather reader
    }
    return 0;
}
