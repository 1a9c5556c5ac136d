/*
 * Joins the dispatch callback to a growing list that tests query afterwards. Opening fills the
 * handle, which dispatching needs; each dispatch passes the client itself as context, and the
 * static callback casts it back to append one record per call. Queries filter that list and return
 * copies in arrival order. Nothing here empties the list, so a query also sees records from
 * earlier dispatches.
 */
#pragma once
// A small client of the SimConnect-shaped layer for the tests: opens a
// session and keeps a copy of every record the dispatch hands it.
#include "platform/simconnect/sim_standin.h"
#include "platform/simconnect/simconnect.h"

#include <cstring>
#include <string>
#include <vector>

namespace jvt::test {

// Keeps the bytes in 64-bit words so the buffer is aligned for 8-byte fields when viewed as a
// record type. The references from recv() and as() point into that buffer and must not outlive it,
// and as() does not check that T matches the id.
struct ReceivedRecord {
    std::vector<std::uint64_t> words;
    std::uint32_t size = 0;
    const platform::SimRecv& recv() const { return *reinterpret_cast<const platform::SimRecv*>(words.data()); }
    platform::SimRecvId id() const { return recv().recvId(); }
    template <typename T>
    const T& as() const { return *reinterpret_cast<const T*>(words.data()); }
    // The data block of an object-data record.
    template <typename T>
    T value(std::size_t offset) const
    {
        const auto& d = as<platform::SimRecvObjectData>();
        T v{};
        // Copied rather than cast because the offset need not be aligned for T. The caller must
        // keep offset plus sizeof(T) inside the block.
        std::memcpy(&v, d.data() + offset, sizeof v);
        return v;
    }
    std::string text(std::size_t offset) const
    {
        const auto& d = as<platform::SimRecvObjectData>();
        // Reads up to the first zero byte, so the text must be terminated within the block.
        return std::string(reinterpret_cast<const char*>(d.data() + offset));
    }
};

class SimTestClient {
public:
    platform::SimConnectHandle handle = nullptr;
    std::vector<ReceivedRecord> received;

    platform::HRESULT open(const char* name = "QORV_P3D")
    {
        return platform::SimConnect_Open(&handle, name, nullptr, 0, nullptr, 0);
    }
    platform::HRESULT dispatch() { return platform::SimConnect_CallDispatch(handle, &SimTestClient::proc, this); }

    // Records of one kind received so far.
    std::vector<ReceivedRecord> of(platform::SimRecvId id) const
    {
        std::vector<ReceivedRecord> out;
        for (const auto& r : received)
            if (r.id() == id)
                out.push_back(r);
        return out;
    }
    // Object-data records (by type or not) of one request id.
    std::vector<ReceivedRecord> dataOf(std::uint32_t requestId) const
    {
        std::vector<ReceivedRecord> out;
        for (const auto& r : received)
            if ((r.id() == platform::SimRecvId::SimObjectData || r.id() == platform::SimRecvId::SimObjectDataByType) &&
                r.as<platform::SimRecvObjectData>().requestId == requestId)
                out.push_back(r);
        return out;
    }
    std::uint32_t lastSendId() const
    {
        std::uint32_t id = 0;
        platform::SimConnect_GetLastSentPacketID(handle, &id);
        return id;
    }

private:
    static void proc(const platform::SimRecv* record, std::uint32_t size, void* context)
    {
        auto* self = static_cast<SimTestClient*>(context);
        ReceivedRecord r;
        r.size = size;
        // Rounds up to whole words: 20 bytes give (20 + 7) / 8 = 3 words, with the last 4 bytes
        // left zero.
        r.words.assign((size + 7) / 8, 0);
        std::memcpy(r.words.data(), record, size);
        self->received.push_back(std::move(r));
    }
};

} // namespace jvt::test
