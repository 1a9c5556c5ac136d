// libFuzzer target: a parked-traffic reply, read in place, every member
// through the parked record parser, then the clean-up of the kept ones.
#include "feed/json_access.h"
#include "feed/parked_record.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace jvt;
    ParkedParseContext context;
    context.lightAircraft = context.highPerfAircraft = context.helicopters = true;
    std::vector<ParkedTrafficRecord> parked;
    try {
        TrafficReply reply;
        reply.read(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)reply.status();
        reply.forEachRecord(nullptr, [&](std::string_view key, const RecordFields& record) {
            ParkedTrafficRecord out;
            try {
                if (gf_parseParkedRecord(key, record, context, out) == ParkedDrop::none)
                    parked.push_back(out);
            } catch (const std::exception&) {
                // logged and dropped by the reader
            }
        });
    } catch (const std::exception&) {
        // a malformed reply: logged by the reader
    }
    gf_finishParked(parked, 20, 47, false);
    return 0;
}
