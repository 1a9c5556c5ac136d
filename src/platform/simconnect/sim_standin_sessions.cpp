/*
 * Opens and closes client sessions, hands queued records to the client's dispatch procedure and
 * keeps its event subscriptions. Opening queues an Open record as the session's first; later
 * records gather in the session's list until a dispatch takes them all. Closing marks the session
 * as not open and leaves it in the map, which is how late calls on it are noticed. Once a Quit
 * record has been given out, the session delivers nothing more and dispatch fails.
 */
#include "platform/simconnect/sim_standin_world.h"

#include "platform/simconnect/sim_events.h"

#include <cstring>

namespace jvt::platform {

HRESULT SimStandin::clientOpen(const std::string& name, std::uint32_t& sessionId, WaitEvent* event)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    SimLoggedCall rec;
    rec.call = "SimConnect_Open";
    rec.text = name;
    rec.result = E_FAIL;
    // Opening fails while the simulation has not started or after it has quit; sessionId is then
    // left as it was, and the attempt is still logged.
    if (!w.takeFailure(rec.call) && w.started && !w.quitState) {
        auto s = std::make_unique<SimSession>();
        s->id = w.nextSessionId++;
        s->name = name;
        s->event = event;
        SimRecvOpen open;
        std::strncpy(open.applicationName, w.scenario.applicationName.c_str(), sizeof open.applicationName - 1);
        open.applicationVersionMajor = w.scenario.version[0];
        open.applicationVersionMinor = w.scenario.version[1];
        open.applicationBuildMajor = w.scenario.version[2];
        open.applicationBuildMinor = w.scenario.version[3];
        open.simConnectVersionMajor = w.scenario.version[0];
        open.simConnectVersionMinor = w.scenario.version[1];
        open.simConnectBuildMajor = w.scenario.version[2];
        open.simConnectBuildMinor = w.scenario.version[3];
        w.queue(*s, gf_makeSimRecord(open, SimRecvId::Open));
        sessionId = s->id;
        rec.session = s->id;
        rec.result = S_OK;
        w.sessions[s->id] = std::move(s);
    }
    HRESULT result = rec.result;
    w.logCall(std::move(rec));
    return result;
}

HRESULT SimStandin::clientClose(std::uint32_t sessionId)
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->call("SimConnect_Close", sessionId, {}, "", [&](SimSession& s, std::uint32_t) {
        s.open = false;
        // The event came from the caller as a plain pointer and may be gone after the close, so
        // the session must not keep it.
        s.event = nullptr;
        s.records.clear();
        s.periodic.clear();
        return S_OK;
    });
}

namespace {

// The list a dispatch takes its records into, handed back to the thread's
// next dispatch with its room kept: the session's queue gets that room in
// exchange, so a frame's records are queued and taken without allocating.
class DispatchBatch {
public:
    // Taking the spare list leaves it empty, so a dispatch made from inside a procedure on the
    // same thread gets a list of its own and can't disturb the outer one.
    DispatchBatch() : m_records(std::move(spare())) {}
    ~DispatchBatch()
    {
        m_records.clear();
        spare() = std::move(m_records);
    }
    DispatchBatch(const DispatchBatch&) = delete;
    DispatchBatch& operator=(const DispatchBatch&) = delete;
    std::vector<SimRecord>& records() { return m_records; }

private:
    static std::vector<SimRecord>& spare()
    {
        thread_local std::vector<SimRecord> kept;
        return kept;
    }
    std::vector<SimRecord> m_records;
};

} // namespace

HRESULT SimStandin::clientDispatch(std::uint32_t sessionId, SimDispatchProc proc, void* context)
{
    // Declared outside the locked block, so the records stay alive during the callbacks and are
    // destroyed without the world mutex held.
    DispatchBatch taken;
    std::vector<SimRecord>& batch = taken.records();
    {
        std::lock_guard lock(m_impl->mutex);
        SimSession* s = m_impl->session(sessionId);
        if (!s || !s->open) {
            m_impl->violation("SimConnect_CallDispatch on a closed session");
            return E_FAIL;
        }
        if (s->quitDelivered)
            return E_FAIL;
        if (!proc) {
            m_impl->violation("SimConnect_CallDispatch without a dispatch procedure");
            return E_FAIL;
        }
        s->records.takeAll(batch);
        if (!batch.empty() && batch.front().recv()->recvId() == SimRecvId::Quit)
            s->quitDelivered = true;
    }
    // One look at the session between two records (the procedure may close
    // it), none after the last.
    for (std::size_t i = 0; i < batch.size(); ++i) {
        proc(batch[i].recv(), batch[i].size, context);
        if (i + 1 == batch.size())
            break;
        std::lock_guard lock(m_impl->mutex);
        SimSession* s = m_impl->session(sessionId);
        if (!s || !s->open)
            return S_OK; // closed from inside the procedure: the rest is dropped
        if (s->quitDelivered)
            return S_OK; // nothing follows a quit
        // With Event, Quit, Event in the batch, the flag is set after the first, Quit is delivered
        // next, and the look after it drops the last Event; the next dispatch returns E_FAIL.
        if (batch[i + 1].recv()->recvId() == SimRecvId::Quit)
            s->quitDelivered = true;
    }
    return S_OK;
}

HRESULT SimStandin::clientSubscribe(std::uint32_t sessionId, std::uint32_t eventId, const std::string& name)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_SubscribeToSystemEvent", sessionId, {eventId}, name, [&](SimSession& s, std::uint32_t packet) {
        auto canonical = gf_canonicalSystemEvent(name);
        if (!canonical) {
            w.violation("unknown system event \"" + name + "\"");
            w.queueException(s, SimException::NameUnrecognized, packet, 2);
            return S_OK;
        }
        s.subscriptions[eventId] = *canonical;
        // A new Sim subscriber is told the present state at once, 1 for running and 0 for not;
        // otherwise it would have to wait for a change.
        if (*canonical == "Sim") {
            SimRecvEvent e;
            e.eventId = eventId;
            e.data = w.running ? 1 : 0;
            w.queue(s, gf_makeSimRecord(e, SimRecvId::Event));
        }
        return S_OK;
    });
}

HRESULT SimStandin::clientUnsubscribe(std::uint32_t sessionId, std::uint32_t eventId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    return w.call("SimConnect_UnsubscribeFromSystemEvent", sessionId, {eventId}, "",
                  [&](SimSession& s, std::uint32_t packet) {
                      // Both outcomes return S_OK; an unknown id shows up only as a violation and
                      // an exception record.
                      if (s.subscriptions.erase(eventId) == 0) {
                          w.violation("unsubscribe of event " + std::to_string(eventId) + " that is not subscribed");
                          w.queueException(s, SimException::UnrecognizedId, packet, 1);
                      }
                      return S_OK;
                  });
}

HRESULT SimStandin::clientLastSentPacketId(std::uint32_t sessionId, std::uint32_t& sendId)
{
    std::lock_guard lock(m_impl->mutex);
    Impl& w = *m_impl;
    SimLoggedCall rec;
    rec.call = "SimConnect_GetLastSentPacketID";
    rec.session = sessionId;
    rec.result = E_FAIL;
    SimSession* s = w.session(sessionId);
    if (!s || !s->open) {
        w.violation("SimConnect_GetLastSentPacketID on a closed session");
    } else if (!w.takeFailure(rec.call)) {
        // Written only on success, so the caller's variable keeps its old value on failure. In
        // SimConnect this number ties a later exception to the call that caused it.
        sendId = s->lastPacket;
        rec.setIds({sendId});
        rec.result = S_OK;
    }
    HRESULT result = rec.result;
    w.logCall(std::move(rec));
    return result;
}

} // namespace jvt::platform
