#pragma once
// The records the simulator stand-in queues for a client session until the
// client's next SimConnect_CallDispatch takes them.
#include "platform/simconnect/simconnect.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace jvt::platform {

// A receive record in storage aligned for its doubles: inside the record
// when it fits (events, frames, the user's state: a record per frame then
// takes no memory of its own), else on the heap.
struct SimRecord {
    static constexpr std::size_t inlineWords = 24;
    std::array<std::uint64_t, inlineWords> inlineWordsData{};
    std::vector<std::uint64_t> heapWords;
    std::uint32_t size = 0;
    const SimRecv* recv() const { return reinterpret_cast<const SimRecv*>(data()); }
    // Room for `bytes`, zeroed.
    std::uint64_t* makeRoom(std::size_t bytes)
    {
        const std::size_t words = (bytes + 7) / 8;
        if (words <= inlineWords) {
            heapWords.clear();
            std::fill_n(inlineWordsData.begin(), words, 0);
            return inlineWordsData.data();
        }
        heapWords.assign(words, 0);
        return heapWords.data();
    }

private:
    const std::uint64_t* data() const { return heapWords.empty() ? inlineWordsData.data() : heapWords.data(); }
};

// A record of the fixed part T (its id, version and size filled in) followed
// by the extra bytes.
template <typename T>
SimRecord gf_makeSimRecord(T fixed, SimRecvId id, const std::vector<std::byte>& extra = {})
{
    fixed.id = static_cast<std::uint32_t>(id);
    fixed.version = 1;
    fixed.size = static_cast<std::uint32_t>(sizeof(T) + extra.size());
    SimRecord r;
    r.size = fixed.size;
    std::uint64_t* words = r.makeRoom(r.size);
    std::memcpy(words, &fixed, sizeof(T));
    if (!extra.empty())
        std::memcpy(reinterpret_cast<std::byte*>(words) + sizeof(T), extra.data(), extra.size());
    return r;
}

// One session's records in the order queued. Not thread-safe: the stand-in
// uses it under its world lock.
class SimMessageQueue {
public:
    // Queues a record; with a cap (0: none) the oldest go beyond it, so a
    // client that stopped dispatching does not make the world grow without end.
    void push(SimRecord record, std::size_t cap);
    // Everything queued, oldest first, into `into` (emptied first); the queue
    // is empty afterwards.
    void takeAll(std::vector<SimRecord>& into);
    void clear();
    std::size_t size() const { return m_records.size(); }

private:
    std::vector<SimRecord> m_records;
};

} // namespace jvt::platform
