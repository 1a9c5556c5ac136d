// libFuzzer target: a live or buffered traffic reply, read in place, every
// record through the live record parser.
#include "feed/json_access.h"
#include "feed/live_record.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace jvt;
    LiveParseContext context;
    context.userPosition = {51.2895, 6.7668};
    context.rangeNm = 100;
    context.parkAirportCode = "EDDL";
    context.parkAirportPosition = {51.2895, 6.7668};
    context.airportElevation = 147;
    LiveTrafficRecord out;
    const auto parse = [&](std::string_view, const RecordFields& record) {
        try {
            gf_parseLiveRecord(record, context, out);
        } catch (const std::exception&) {
            // a record that is no array: logged and dropped by the reader
        }
    };
    try {
        TrafficReply reply;
        reply.read(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)reply.status();
        (void)reply.intMember("rrl");
        (void)reply.dataEmpty();
        reply.forEachRecord(nullptr, parse);
        for (const char* name : {"buffer_4", "buffer_3", "buffer_2", "buffer_1", "buffer_0"})
            reply.forEachRecord(name, parse);
    } catch (const std::exception&) {
        // a malformed reply: logged by the reader
    }
    return 0;
}
