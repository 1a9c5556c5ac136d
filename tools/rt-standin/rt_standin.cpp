/*
 * Serves HTTP on a loopback port and answers each /v4/ request from the scenario held in memory. A
 * request passes through handle, which checks it, picks a reply and records both; the HTTP handler
 * then waits out any delay without holding the main lock, and finishReply tells the pacing tracker
 * when the reply left. The scenario, fault queue, login GUID and request log are shared between
 * the server's threads and the calling test, so m_mutex guards them, while m_stopMutex guards only
 * the flag that cuts delays short. start must bind before the listening thread runs, and stop must
 * wake delayed replies before joining that thread.
 */
#include "rt-standin/rt_standin.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <httplib.h>

#include "rt-standin/form.h"
#include "rt-standin/replies.h"
#include "rt-standin/request_checks.h"

namespace jvt::standin {

namespace {

// The text ends inside a number with its brackets still open, so a JSON parser must reject it.
constexpr const char* kDefaultMalformed = "{\"status\":200,\"rrl\":2000,\"data\":{\"4b1805\":[\"4b1805\",47.4";

} // namespace

bool gf_isLoopbackAddress(const std::string& address)
{
    if (address == "localhost" || address == "::1") return true;
    if (address.rfind("127.", 0) != 0) return false;
    int parts = 0;
    size_t start = 0;
    // The <= lets a trailing dot be seen: for "127.0.0.1." start reaches 10, the length, and the
    // empty last item is refused.
    while (start <= address.size()) {
        size_t end = address.find('.', start);
        if (end == std::string::npos) end = address.size();
        std::string_view item(address.data() + start, end - start);
        // The length and digit tests come before std::stoi, so it cannot throw on text or on an
        // oversized number.
        if (item.empty() || item.size() > 3 || !gf_isUnsignedInt(item) || std::stoi(std::string(item)) > 255)
            return false;
        ++parts;
        if (end == address.size()) break;
        start = end + 1;
    }
    return parts == 4;
}

// Returns the first field of that name. A field sent with an empty value gives an empty string, an
// absent one nullopt.
std::optional<std::string> RequestRecord::field(const std::string& name) const
{
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return std::nullopt;
}

// m_pacing reads m_scenario, not the moved-from parameter. This relies on m_scenario being
// declared before m_pacing in the class, since members are built in declaration order.
RtStandIn::RtStandIn(Scenario scenario, StandInOptions options)
    : m_scenario(std::move(scenario)),
      m_options(std::move(options)),
      m_pacing(m_scenario.pacingToleranceMs, m_scenario.revisitMs)
{
    // Filling in missing clocks here lets steadyMs and systemSeconds call them without a check.
    if (!m_options.steadyNow) m_options.steadyNow = [] { return std::chrono::steady_clock::now(); };
    if (!m_options.systemNow) m_options.systemNow = [] { return std::chrono::system_clock::now(); };
    for (const auto& f : m_scenario.faults) m_faults.add(f);
}

RtStandIn::~RtStandIn() { stop(); }

std::int64_t RtStandIn::steadyMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_options.steadyNow().time_since_epoch()).count();
}

double RtStandIn::systemSeconds() const
{
    return std::chrono::duration<double>(m_options.systemNow().time_since_epoch()).count();
}

void RtStandIn::log(const std::string& line) const
{
    if (m_options.logLine) m_options.logLine(line);
}

// m_running is set last, so when a check or the bind throws the object still counts as stopped and
// start may be tried again with a new server.
void RtStandIn::start()
{
    if (m_running) return;
    if (!gf_isLoopbackAddress(m_options.bindAddress))
        throw std::runtime_error(fmt::format("the stand-in binds loopback addresses only, not \"{}\"",
                                             m_options.bindAddress));
    m_server = std::make_unique<httplib::Server>();
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Reply r = handle(req.method, req.path, req.body, req.get_header_value("Content-Type"));
        if (r.delayMs > 0) waitDelay(r.delayMs);
        // The reply is noted before the handler returns, thus before it is sent, so a client that
        // answers it at once is judged against the updated pace.
        finishReply(r);
        if (r.drop) {
            // Promises 512 bytes and then has the provider fail without writing any, so the client
            // sees headers followed by a broken body.
            res.set_content_provider(512, "application/json",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.status = r.httpStatus;
        res.set_content(r.body, "application/json");
    };
    m_server->Post(R"(/v4/.*)", handler);
    // GET is routed too, so that a wrong method reaches handle and is recorded as a violation
    // instead of ending in the server's own 404.
    m_server->Get(R"(/v4/.*)", handler);
    if (!m_options.filesDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(m_options.filesDir, ec))
            throw std::runtime_error(fmt::format("download folder \"{}\" not found", m_options.filesDir.string()));
        m_server->set_mount_point("/download", m_options.filesDir.string());
    }
    m_server->set_keep_alive_timeout(1);
    {
        std::lock_guard lock(m_mutex);
        // Without a fixed epoch in the options, each start after a stop begins the scripted tracks
        // afresh at the current time.
        m_trackEpoch = m_options.trackEpoch.value_or(systemSeconds());
    }
    {
        std::lock_guard lock(m_stopMutex);
        // Needed for a restart: a flag left over from the last stop would end every delay at once.
        m_stopping = false;
    }
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port(m_options.bindAddress);
        if (m_port <= 0) throw std::runtime_error(fmt::format("cannot bind {}", m_options.bindAddress));
    } else {
        if (!m_server->bind_to_port(m_options.bindAddress, m_options.port))
            throw std::runtime_error(fmt::format("cannot bind {}:{}", m_options.bindAddress, m_options.port));
        m_port = m_options.port;
    }
    // The port is already bound here, so m_port is final; listen_after_bind blocks and needs its
    // own thread.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The server ignores a stop() that comes before its loop runs: wait for it,
    // so start() followed at once by stop() never leaves the thread listening.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_running = true;
}

// Returns true after the full delay and false when stop cut it short. The predicate is tested
// before sleeping, so a stop that came first is not missed.
bool RtStandIn::waitDelay(int ms)
{
    std::unique_lock lock(m_stopMutex);
    return !m_stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void RtStandIn::stop()
{
    if (!m_running) return;
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    // Wakes the delayed handlers before the join below, which would otherwise wait until their
    // delays ran out.
    m_stopCv.notify_all();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    // Only after the join, because the listening thread uses m_server until its loop ends.
    m_server.reset();
    m_running = false;
}

bool RtStandIn::running() const { return m_running; }
int RtStandIn::port() const { return m_port; }

std::string RtStandIn::baseUrl() const
{
    const std::string& host = m_options.bindAddress;
    if (host.find(':') != std::string::npos) return fmt::format("http://[{}]:{}", host, m_port);
    return fmt::format("http://{}:{}", host, m_port);
}

void RtStandIn::addFault(const Fault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.add(fault);
}

void RtStandIn::failNext(Endpoint endpoint, int status, int count)
{
    Fault f;
    f.endpoint = endpoint;
    f.kind = FaultKind::Status;
    f.status = status;
    f.count = count;
    addFault(f);
}

void RtStandIn::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// An empty argument leaves that limit as it is, so this can change a limit but not remove one.
void RtStandIn::setRateLimits(std::optional<int> rrl, std::optional<int> wrrl)
{
    std::lock_guard lock(m_mutex);
    if (rrl) m_scenario.rrl = rrl;
    if (wrrl) m_scenario.wrrl = wrrl;
}

void RtStandIn::setQnh(const Json& qnh)
{
    std::lock_guard lock(m_mutex);
    m_scenario.qnh = qnh;
}

void RtStandIn::setReply(Endpoint endpoint, const Json& reply)
{
    std::lock_guard lock(m_mutex);
    m_scenario.replies[endpoint] = reply;
}

void RtStandIn::clearReply(Endpoint endpoint)
{
    std::lock_guard lock(m_mutex);
    m_scenario.replies.erase(endpoint);
}

// Replaces the scripted tracks only. Recorded tracks stay, and the track epoch does not move.
void RtStandIn::setTracks(std::vector<ScriptedTrack> tracks)
{
    std::lock_guard lock(m_mutex);
    m_scenario.tracks = std::move(tracks);
}

void RtStandIn::setParked(std::vector<ScriptedParked> parked)
{
    std::lock_guard lock(m_mutex);
    m_scenario.parked = std::move(parked);
}

// With an empty license a login passes with any non-empty one. A login already in force keeps its
// GUID.
void RtStandIn::setLicense(std::string license)
{
    std::lock_guard lock(m_mutex);
    m_scenario.license = std::move(license);
}

// Returns copies made under the lock, so the result stays valid while new requests push old ones
// out.
std::vector<RequestRecord> RtStandIn::requests() const
{
    std::lock_guard lock(m_mutex);
    return {m_requests.begin(), m_requests.end()};
}

std::vector<RequestRecord> RtStandIn::requests(Endpoint endpoint) const
{
    std::lock_guard lock(m_mutex);
    std::vector<RequestRecord> out;
    for (const auto& r : m_requests)
        if (r.endpoint == endpoint) out.push_back(r);
    return out;
}

std::vector<Violation> RtStandIn::violations() const
{
    std::lock_guard lock(m_mutex);
    return m_violations;
}

// m_seq is not reset: after three requests and a clear, the next one is number 4.
void RtStandIn::clearRecords()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_violations.clear();
}

// Counts by m_seq, so requests cleared or trimmed from the log still count. A request counted here
// is already in the log, but its replyMs may still be 0, because finishReply runs later.
bool RtStandIn::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_requestCv.wait_for(lock, timeout, [&] { return static_cast<size_t>(m_seq) >= count; });
}

std::string RtStandIn::currentGuid() const
{
    std::lock_guard lock(m_mutex);
    return m_guid;
}

double RtStandIn::trackEpoch() const
{
    std::lock_guard lock(m_mutex);
    return m_trackEpoch;
}

std::string RtStandIn::newGuid()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t a = random(), b = random();
    ++m_guidCounter;
    // Shapes the random bits as a version 4 UUID: the third group starts with 4, and the mask and
    // 0x8000 keep the fourth between 8000 and bfff; 0xffff, for instance, becomes 0xbfff.
    return fmt::format("{:08x}-{:04x}-4{:03x}-{:04x}-{:012x}", static_cast<std::uint32_t>(a >> 32),
                       static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                       static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)), b & 0xffffffffffffULL);
}

// Called with m_mutex held. The text goes both into the request's own record and into the overall
// list, which drops its oldest entry beyond ten times maxRecords, 50000 by default.
void RtStandIn::recordViolation(RequestRecord& record, const std::string& text)
{
    record.problems.push_back(text);
    m_violations.push_back({record.seq, record.endpoint, text});
    if (m_violations.size() > 10 * m_options.maxRecords) m_violations.erase(m_violations.begin());
    log(fmt::format("#{} {} VIOLATION: {}", record.seq, gf_endpointName(record.endpoint), text));
}

// Searches from the newest end, where a request just answered is found soonest. Returns nullptr
// once the record was trimmed or cleared; the pointer is good only while m_mutex is held.
RequestRecord* RtStandIn::findRecord(int seq)
{
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->seq == seq) return &*it;
    return nullptr;
}

RtStandIn::Reply RtStandIn::handle(const std::string& method, const std::string& path, const std::string& body,
                                   const std::string& contentType)
{
    // Held for the whole decision, so requests are judged one at a time and the sequence numbers
    // match the order in the log.
    std::lock_guard lock(m_mutex);
    RequestRecord rec;
    rec.seq = ++m_seq;
    rec.method = method;
    rec.path = path;
    rec.arrivalMs = steadyMs();
    rec.systemTime = systemSeconds();
    rec.body = gf_maskFieldInBody(body, "license");

    Reply out;
    out.seq = rec.seq;
    Json reply;
    std::optional<std::string> rawReply;

    try {
        CheckedRequest c = gf_checkRequest(path, body, m_scenario.software);
        rec.endpoint = c.endpoint;
        rec.guid = c.guid;
        for (const auto& f : c.form.fields)
            rec.fields.emplace_back(f.name, f.name == "license" ? gf_maskSecret(f.value) : f.value);
        // These are the faults of form, which lead to status 400. GUID and pace violations are
        // recorded below but kept out of this list, because they have their own statuses, 401 and
        // 406.
        std::vector<std::string> problems = c.problems;
        if (method != "POST") problems.insert(problems.begin(), fmt::format("{} request: the API takes POST", method));
        if (c.endpoint != Endpoint::Unknown && contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
            problems.push_back(fmt::format("Content-Type \"{}\" is not form-encoded", contentType));
        for (const auto& p : problems) recordViolation(rec, p);

        const Endpoint e = c.endpoint;
        const bool needsGuid = e != Endpoint::Auth && e != Endpoint::Unknown;
        // The first test keeps an empty GUID from matching when no login is in force, where both
        // strings are empty.
        const bool guidOk = !m_guid.empty() && c.guid == m_guid;
        if (needsGuid && !c.guid.empty() && !guidOk)
            recordViolation(rec, m_guid.empty() ? fmt::format("GUID \"{}\" used while no login is in force", c.guid)
                                                : fmt::format("GUID \"{}\" is not the one of the last login", c.guid));
        // Checked even when enforcePacing is off: the violation is still recorded, but the request
        // then gets its normal answer.
        const std::optional<std::string> early = m_pacing.check(e, rec.arrivalMs);
        if (early) recordViolation(rec, *early);
        if (e == Endpoint::Auth)
            rec.licenseAccepted =
                !c.license.empty() && (m_scenario.license.empty() || c.license == m_scenario.license);

        std::optional<Fault> fault;
        // Unknown paths and methods other than POST do not use up a queued fault.
        if (e != Endpoint::Unknown && method == "POST") fault = m_faults.take(e);
        if (fault) rec.fault = std::string(gf_faultKindName(fault->kind));

        // The order of the branches sets which answer wins: status, malformed and drop faults come
        // before any check of the request, then form, license, GUID and pace. Refusals from form
        // onward keep HTTP status 200 and carry their code in the JSON body; a wrong license gives
        // 404 there.
        if (e == Endpoint::Unknown) {
            out.httpStatus = method == "POST" ? 404 : 405;
            reply = gf_statusReply(400, "unknown request");
        } else if (fault && fault->kind == FaultKind::Status) {
            reply = gf_statusReply(fault->status, fault->message);
        } else if (fault && fault->kind == FaultKind::Malformed) {
            rawReply = fault->body.value_or(kDefaultMalformed);
        } else if (fault && fault->kind == FaultKind::Drop) {
            out.drop = true;
        } else if (method != "POST") {
            out.httpStatus = 405;
            reply = gf_statusReply(400, "the API takes POST requests");
        } else if (!problems.empty()) {
            reply = gf_statusReply(400);
        } else if (e == Endpoint::Auth && !rec.licenseAccepted) {
            reply = gf_statusReply(404);
        } else if (needsGuid && !guidOk) {
            reply = gf_statusReply(401);
        } else if (early && m_scenario.enforcePacing) {
            reply = gf_statusReply(406);
        } else {
            ReplyContext ctx;
            ctx.now = rec.systemTime;
            ctx.trackEpoch = m_trackEpoch;
            ctx.box = c.box;
            ctx.bufferCount = c.bufferCount;
            ctx.bufferTime = c.bufferTime;
            ctx.airports = c.airports;
            ctx.server = m_serverName;
            if (e == Endpoint::Auth) {
                ctx.guid = m_scenario.guid.empty() ? newGuid() : m_scenario.guid;
                // Only an accepted login gets here, so a refused one leaves the earlier GUID in
                // force.
                m_guid = ctx.guid;
            }
            reply = gf_buildReply(m_scenario, e, ctx);
            // The server name from the login reply is kept and handed to the replies built later.
            if (e == Endpoint::Auth && reply.contains("server") && reply["server"].is_string())
                m_serverName = reply["server"].get<std::string>();
            if (e == Endpoint::Deauth) m_guid.clear();
            if (fault && fault->kind == FaultKind::RateLimits) {
                if (fault->rrl) reply["rrl"] = *fault->rrl;
                if (fault->wrrl) reply["wrrl"] = *fault->wrrl;
            }
            if (fault && fault->kind == FaultKind::Slow) out.delayMs = fault->delayMs;
        }
    } catch (const std::exception& ex) {
        reply = gf_statusReply(500, "stand-in fault");
        out.httpStatus = 500;
        log(fmt::format("#{} stand-in error: {}", rec.seq, ex.what()));
    }

    out.endpoint = rec.endpoint;
    if (out.drop) {
        rec.reply.clear();
    } else if (rawReply) {
        out.body = *rawReply;
        rec.reply = *rawReply;
        try {
            // A body set by the fault may be valid JSON, and its limits then count for the pace.
            // When parsing fails, the pace keeps its defaults.
            out.pace = gf_replyPace(Json::parse(*rawReply));
        } catch (const std::exception&) {
        }
    } else {
        out.body = reply.dump();
        rec.reply = out.body;
        out.pace = gf_replyPace(reply);
    }
    rec.status = out.pace.status;
    log(fmt::format("#{} {} {} -> {}{}", rec.seq, method, rec.endpoint == Endpoint::Unknown ? path : std::string(gf_endpointName(rec.endpoint)),
                    out.drop ? "dropped" : rec.status ? fmt::format("status {}", *rec.status) : std::string("no status"),
                    rec.fault.empty() ? "" : fmt::format(" [fault {}]", rec.fault)));
    m_requests.push_back(std::move(rec));
    while (m_requests.size() > m_options.maxRecords) m_requests.pop_front();
    m_requestCv.notify_all();
    return out;
}

// Anyone calling handle without HTTP must call this too, or the pacing tracker never learns of the
// reply. The record may be gone by now, hence the test.
void RtStandIn::finishReply(const Reply& reply)
{
    std::lock_guard lock(m_mutex);
    const std::int64_t now = steadyMs();
    m_pacing.noteReply(reply.endpoint, now, reply.pace);
    if (RequestRecord* r = findRecord(reply.seq)) r->replyMs = now;
}

} // namespace jvt::standin
