/*
 * Turns the records the simulator delivers into stored user state, window texts, restart requests
 * and SimEvents for the main loop. gf_dispatchSimConnect runs lf_dispatchProc on them,
 * lf_handleRecord checks the size and picks the handler, and an exception from a handler is kept
 * and rethrown once the dispatch has returned. A new AI object takes two steps: its announcement
 * puts the id into g_newObjectIds, and its first in-range reply is matched by tail number with
 * g_pendingCreates, which yields the hex id for the added event. gf_resetReplyCounters must run
 * before a session's first dispatch.
 */
#include "simlink/sim_replies.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/exit.h"
#include "frame/util/week_time.h"
#include "liveries/type_lookups.h"
#include "simlink/ai_requests.h"
#include "simlink/sim_connection.h"
#include "simlink/sim_events.h"
#include "simlink/sim_session.h"
#include "stands/stand_search.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace jvt {

using namespace platform;

namespace {

constexpr std::size_t lf_userTitleMax = 48;
constexpr int lf_frameRateEvery = 30;
constexpr int lf_restartAfterSeconds = 30;
constexpr double lf_inRangeHeightLimitFt = 2500.0;
// The highest hex id of a static. It must agree with lf_liveHexidAbove in sim_event_handling.cpp,
// or an object would be announced as one kind and looked up as the other.
constexpr int lf_staticHexidMax = 10000;
constexpr int lf_stoppedRangeFrames = 20;

int lf_frameCount = 0;
// What a handler threw during the current dispatch; rethrown after it.
std::exception_ptr lf_handlerFailure;

bool lf_isAsciiAlnumOrSpace(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\t' ||
           c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool lf_contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Texts of a fixed-size or terminated datum, never read past the block.
std::string lf_textDatum(const std::byte* data, std::size_t size, std::size_t maxLength)
{
    const char* text = reinterpret_cast<const char*>(data);
    // A 32-byte field with "A320" and a terminator gives four characters; one filled to the end
    // without a terminator gives all 32.
    const std::size_t limit = std::min(size, maxLength);
    return std::string(text, strnlen(text, limit));
}

// Copies bytes instead of casting the pointer, so the value needs no alignment in the record. A
// double at offset 8 needs at least 16 bytes of data; with fewer, the result is false and out
// keeps its value.
template <typename T>
bool lf_readAt(const SimRecvObjectData& record, std::size_t offset, T& out)
{
    if (record.dataSize() < offset + sizeof(T))
        return false;
    std::memcpy(&out, record.data() + offset, sizeof(T));
    return true;
}

void lf_repaintSimBand()
{
    g_mainWindow.invalidate(g_countersBand);
}

void lf_requestRestart(int seconds)
{
    gf_simRequestExit(g_exitRestart, seconds);
}

// ---- open ----

void lf_onOpen(const SimRecvOpen& open)
{
    const std::string name = lf_textDatum(reinterpret_cast<const std::byte*>(open.applicationName),
                                          sizeof open.applicationName, sizeof open.applicationName);
    // An empty name ends the handling before the window is marked connected and before the version
    // is checked.
    if (name.empty()) {
        gf_logLine("! Simulator name empty?");
        return;
    }
    g_mainWindow.simConnected = true;
    lf_repaintSimBand();

    // The name is reduced to letters, digits and white space before it is compared and shown, so
    // punctuation in it cannot affect the tests below.
    const std::string kept = gf_keepNameCharacters(name);
    if (kept == "KittyHawk" || kept == "SunRise")
        throw UserErrorException(78, kept + ", (MSFS) not being P3D connects ... ?");

    const std::string text =
        fmt::format("{} ({}.{}.{}.{})", kept, open.applicationVersionMajor, open.applicationVersionMinor,
                    open.applicationBuildMajor, open.applicationBuildMinor);
    gf_logLine(text + " connected ");
    g_mainWindow.simulatorText.set(text);
    lf_repaintSimBand();

    // The window already shows the simulator as connected at this point. A refusal leaves as a
    // UserErrorException, which SimClient shows while it keeps the session open; the waiting
    // message is cleared only after acceptance.
    if (!gf_simulatorTextAccepted(text, SIM_INSTALL_PATH.value(), P3D_VERSION.value)) {
        ALL_INSTALL_PATH.enable();
        throw UserErrorException(78, fmt::format("wrong P3D version \"{}\" connects ... ?", text));
    }
    gf_clearStatus();
}

// ---- exceptions ----

// Takes the entry out of g_pendingCreates (its place goes to the last one).
PendingCreate lf_takePendingCreate(std::vector<PendingCreate>::iterator it)
{
    // The entry is moved out before the last one overwrites it, so the iterator must point at a
    // real entry, not at the end. Iterators to the former last entry are invalid afterwards.
    PendingCreate found = std::move(*it);
    if (it != g_pendingCreates.end() - 1)
        *it = std::move(g_pendingCreates.back());
    g_pendingCreates.pop_back();
    return found;
}

// The first pending creation with the tail number.
std::vector<PendingCreate>::iterator lf_findPendingCreate(const std::string& tailNumber)
{
    return std::find_if(g_pendingCreates.begin(), g_pendingCreates.end(),
                        [&](const PendingCreate& p) { return p.tailNumber == tailNumber; });
}

void lf_onException(const SimRecvException& record)
{
    switch (static_cast<SimException>(record.exception)) {
    case SimException::UnrecognizedId: {
        // Until the user aircraft's position is known, this exception is dropped without a log
        // line.
        const UserAircraftState user = gf_latestUserState();
        if (gf_isPositionKnown(LatLon{user.latitude, user.longitude}))
            gf_logPrefixed("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID");
        break;
    }
    case SimException::VersionMismatch:
        throw UserErrorException(95, fmt::format("Simconnect Version Mismatch, dwindex: {} ", record.index));
    case SimException::TooManyObjects:
        gf_showStatus("SimConnect: too many objects (max 1000)", true);
        break;
    case SimException::InvalidDataSize:
        gf_logLine("SIMCON EXCEP 19");
        break;
    case SimException::CreateObjectFailed: {
        // The exception names the failed request only by its send id, so the pending creation is
        // found by that number and not by its tail number.
        const int sendId = static_cast<int>(record.sendId);
        auto it = std::find_if(g_pendingCreates.begin(), g_pendingCreates.end(),
                               [&](const PendingCreate& p) { return p.sendId == sendId; });
        if (it == g_pendingCreates.end())
            break;
        // Taking the entry out keeps a later object with the same tail number from being matched
        // to the failed creation. The createFailed event then lets the main loop note the livery
        // and drop the aircraft.
        const PendingCreate pending = lf_takePendingCreate(it);
        if (pending.hexid != 0) {
            SimEvent event;
            event.type = SimEventType::createFailed;
            event.value = pending.hexid;
            gf_queueSimEvent(event);
        }
        break;
    }
    case SimException::LoadFlightplanFailed:
        gf_logPrefixed("Simconnect Exception: load flight plan failed");
        break;
    case SimException::OperationInvalidForObjectType:
        gf_logLine("SIMCON EXCEP 24");
        break;
    default:
        gf_logPrefixed(fmt::format("SIMCON EXCEP {}", record.exception));
        break;
    }
}

// ---- system events ----

void lf_onSystemEvent(const SimRecvEvent& record)
{
    switch (static_cast<EventId>(record.eventId)) {
    case EventId::sim: {
        const bool running = record.data == 1;
        g_simRunning = running;
        g_mainWindow.simRunning = running;
        lf_repaintSimBand();
        break;
    }
    case EventId::positionChanged:
        gf_logPrefixed("User ac position changed");
        lf_requestRestart(lf_restartAfterSeconds);
        break;
    case EventId::flightLoaded:
        gf_logPrefixed("Flight loaded");
        gf_updateUserStandName();
        lf_requestRestart(lf_restartAfterSeconds);
        break;
    default:
        break;
    }
}

// ---- the user aircraft ----

void lf_onUserTitle(const SimRecvObjectData& record)
{
    std::string title = lf_textDatum(record.data(), record.dataSize(), record.dataSize());
    if (title.empty()) {
        gf_logLine("! title of your ac is empty?");
        return;
    }
    // The title is cut before it is compared, because the stored one was cut too. Otherwise a
    // title of more than 48 characters would differ on each reply and be logged and repainted
    // again.
    if (title.size() > lf_userTitleMax)
        title.resize(lf_userTitleMax);
    if (title != g_userTitle.get()) {
        g_mainWindow.userTitle.set(title);
        lf_repaintSimBand();
        g_userTitle.set(title);
        gf_logIndented("SimConnect: User aircraft title: " + title);
    }
}

void lf_onUserModel(const SimRecvObjectData& record)
{
    const std::string model = lf_textDatum(record.data(), record.dataSize(), 32);
    // The lookup also uses the title stored by lf_onUserTitle, so a model reply handled before the
    // title is judged without it.
    const UserModelInfo info = gf_userModelInfo(model, g_userTitle.get());
    gf_setUserHalfWingSpanNm(info.halfSpanNm);
    g_mainWindow.userModelKnown = info.known;
    lf_repaintSimBand();
    // The half span and the known flag are already in place here; a silent model skips only the
    // status message and the log line.
    if (info.silent)
        return;
    if (!info.known)
        gf_showStatus("User aircraft wing span unknown, max is taken instead, please report in my Forum!", true);
    gf_logIndented(info.logLine);
}

void lf_onUserOnGround(const SimRecvObjectData& record)
{
    std::int64_t value = 0;
    const bool read = lf_readAt(record, 0, value);
    const UserAircraftState user = gf_latestUserState();
    // The flag is taken over only once the user's position is known; until then
    // g_userOnGroundKnown stays as it was, which also holds back gf_updateUserStandName.
    if (read && gf_isPositionKnown(LatLon{user.latitude, user.longitude})) {
        g_userOnGround = value != 0;
        g_userOnGroundKnown = true;
    }
    // Set on every reply, even one too short to read, so the tick does not depend on the value.
    g_oneSecondTick = true;
}

void lf_onUserState(const SimRecvObjectData& record)
{
    UserAircraftState state;
    if (record.dataSize() < sizeof state) {
        gf_logPrefixed(fmt::format("SimConnect user state reply of {} bytes ignored", record.dataSize()));
        return;
    }
    // The bytes are copied straight into the struct, so its members must keep the order and types
    // of the userState entries in sim_client.cpp: eight doubles, then four 64-bit integers, 96
    // bytes in all.
    std::memcpy(&state, record.data(), sizeof state);
    if (state.altitude < 0)
        state.altitude = 0;
    gf_storeLatestUserState(state);

    const LatLon now{state.latitude, state.longitude};
    // The new position is stored after the test whatever its result, so one jump asks for one
    // restart and the next reply is measured from the new place. The first known position has
    // nothing to be compared with and is no jump.
    if (gf_isUserJump(g_lastUserPosition, now)) {
        gf_logLine("Teleport");
        lf_requestRestart(lf_restartAfterSeconds);
    }
    g_lastUserPosition = now;

    // The window is touched only when the stand's name changes, including a change to no stand, so
    // the regular replies cause no needless repaints.
    const std::string stand = gf_closestStandName(now);
    const std::string before = g_userStandNow.get();
    if (stand.empty() && !before.empty()) {
        g_mainWindow.userStand.clear();
        lf_repaintSimBand();
    } else if (!stand.empty() && stand != before) {
        g_mainWindow.userStand.set(stand);
        lf_repaintSimBand();
    }
    g_userStandNow.set(stand);

    if (g_rtProfessional) {
        // A date or time that gf_zuluEpoch rejects leaves the last good epoch in place.
        if (const auto epoch = gf_zuluEpoch(state.zuluYear, state.zuluDayOfYear, state.zuluTime))
            g_simZuluEpoch = *epoch;
    }
    // This id is the lower bound for AI objects: announcements and in-range replies with an id up
    // to it are passed over.
    g_userObjectId = record.objectId;
}

void lf_onSimObjectData(const SimRecvObjectData& record)
{
    switch (static_cast<RequestId>(record.requestId)) {
    case RequestId::staticCg: {
        double cg = 0;
        double pitch = 0;
        // Both values must be present before an event is queued, so the main loop does not get a
        // height without its pitch.
        if (!lf_readAt(record, 0, cg) || !lf_readAt(record, sizeof(double), pitch)) {
            gf_logPrefixed("SimConnect static CG reply too short");
            return;
        }
        SimEvent event;
        event.type = SimEventType::staticCg;
        event.objectId = static_cast<std::int32_t>(record.objectId);
        event.a = cg;
        event.b = pitch;
        gf_queueSimEvent(event);
        break;
    }
    case RequestId::userTitle:
        lf_onUserTitle(record);
        break;
    case RequestId::userModel:
        lf_onUserModel(record);
        break;
    case RequestId::userOnGround:
        lf_onUserOnGround(record);
        break;
    case RequestId::userState:
        lf_onUserState(record);
        break;
    default:
        break;
    }
}

// ---- aircraft in range ----

struct InRangeBlock {
    double heightAboveGround = 0;
    double groundElevation = 0;
    std::int64_t onGround = 0;
    std::string atcId;
};

void lf_onSimObjectDataByType(const SimRecvObjectDataByType& record)
{
    if (record.requestId != gf_idNumber(RequestId::inRange))
        return;
    const std::uint32_t objectId = record.objectId;
    if (objectId <= g_userObjectId)
        return;
    InRangeBlock block;
    // Two doubles and a 64-bit integer take 24 bytes, so the ATC id starts at byte 24. The offsets
    // follow the order of the inRange entries in sim_client.cpp and must change with them.
    constexpr std::size_t atcOffset = 2 * sizeof(double) + sizeof(std::int64_t);
    if (!lf_readAt(record, 0, block.heightAboveGround) ||
        !lf_readAt(record, sizeof(double), block.groundElevation) ||
        !lf_readAt(record, 2 * sizeof(double), block.onGround) || record.dataSize() < atcOffset) {
        gf_logPrefixed(fmt::format("SimConnect in-range reply of {} bytes ignored", record.dataSize()));
        return;
    }
    block.atcId = lf_textDatum(record.data() + atcOffset, record.dataSize() - atcOffset, 32);

    auto newId = std::find(g_newObjectIds.begin(), g_newObjectIds.end(), objectId);
    if (newId != g_newObjectIds.end()) {
        *newId = g_newObjectIds.back();
        // The id is dropped on its first usable reply, whether or not a creation matches. Later
        // replies for this object are then treated as ordinary in-range data.
        g_newObjectIds.pop_back();
        int hexid = 0;
        if (!block.atcId.empty()) {
            // The ATC id in the reply is the tail number the creation was sent with, and it is
            // what ties the object to its hex id. Without a match the hex id stays 0 and the
            // object is only logged.
            if (auto it = lf_findPendingCreate(block.atcId); it != g_pendingCreates.end())
                hexid = lf_takePendingCreate(it).hexid;
        }
        if (hexid != 0 && g_aiCreationStopped) {
            // Created after the exit was asked for: nothing of ours stays.
            gf_queueRemoveAi(objectId);
        } else if (hexid != 0) {
            gf_releaseAndFreezeAi(objectId);
            SimEvent event;
            event.objectId = static_cast<std::int32_t>(objectId);
            event.value = hexid;
            event.counter = 0;
            const bool isStatic = hexid <= lf_staticHexidMax;
            // With hex id 10000 the object is announced as a static with height 0, with 10001 as a
            // live aircraft with its reported height above ground.
            event.type = isStatic ? SimEventType::staticAdded : SimEventType::liveAdded;
            event.b = isStatic ? 0.0 : block.heightAboveGround;
            gf_queueSimEvent(event);
        } else {
            gf_logPrefixed(fmt::format("just created, but not by {}, oid: {}, callsign \"{}\" unknown",
                                       g_productShortName, objectId, block.atcId));
        }
        // A newly announced object ends here, so its first reply does not also reach the main loop
        // as in-range data.
        return;
    }
    // Reported are aircraft up to and including 2500 ft above ground whose ATC id is not empty and
    // does not end in an asterisk. They need not be ours: the main loop ignores object ids it does
    // not know.
    if (block.heightAboveGround <= lf_inRangeHeightLimitFt && !block.atcId.empty() && block.atcId.back() != '*') {
        SimEvent event;
        event.type = SimEventType::inRangeData;
        event.objectId = static_cast<std::int32_t>(objectId);
        event.value = static_cast<std::int32_t>(block.onGround);
        event.a = block.groundElevation;
        event.b = block.heightAboveGround;
        gf_queueSimEvent(event);
    }
}

// ---- the dispatch ----

void lf_onObjectAddRemove(const SimRecvEventObjectAddRemove& record)
{
    // AI helicopters are announced as objects of their own type.
    const auto type = static_cast<SimObjectType>(record.objectType);
    if (type != SimObjectType::Aircraft && type != SimObjectType::Helicopter)
        return;
    if (record.eventId == gf_idNumber(EventId::objectAdded)) {
        // Only the id is noted here, as the announcement carries no tail number;
        // lf_onSimObjectDataByType finds out whose object it is.
        if (record.data > g_userObjectId)
            g_newObjectIds.push_back(record.data);
    } else if (record.eventId == gf_idNumber(EventId::objectRemoved)) {
        // Removals are passed on for any aircraft or helicopter, and the main loop drops those
        // whose id matches neither of its lists.
        SimEvent event;
        event.type = SimEventType::removed;
        event.objectId = static_cast<std::int32_t>(record.data);
        gf_queueSimEvent(event);
    }
}

void lf_onFrame(const SimRecvEventFrame& record)
{
    gf_flushQueuesOnFrame();
    // Once an exit is under way the main loop asks for the aircraft in range
    // no more: objects still announced are asked for here, so that they are
    // recognised and removed.
    if (g_aiCreationStopped && !g_newObjectIds.empty() && lf_frameCount % lf_stoppedRangeFrames == 0)
        gf_requestAircraftInRange(static_cast<std::uint32_t>(std::max(g_trafficRangeMetres.load(), 0)));
    // The count is raised after the test above, so range requests fall on counts 0, 20, 40 and the
    // frame rate is stored on 30, 60, 90.
    if (++lf_frameCount % lf_frameRateEvery == 0)
        g_simFrameRate = record.frameRate;
}

template <typename Record>
const Record* lf_as(const SimRecv* record, std::uint32_t size)
{
    // Both the delivered size and the size the record states for itself must cover the whole
    // struct before the cast. On null the caller skips its handler, so a short record is logged
    // and otherwise has no effect.
    if (size < sizeof(Record) || record->size < sizeof(Record)) {
        gf_logPrefixed(fmt::format("SimConnect record {} of {} bytes ignored", record->id, size));
        return nullptr;
    }
    return static_cast<const Record*>(record);
}

void lf_handleRecord(const SimRecv* record, std::uint32_t size)
{
    switch (record->recvId()) {
    case SimRecvId::Exception:
        if (auto r = lf_as<SimRecvException>(record, size))
            lf_onException(*r);
        break;
    case SimRecvId::Open:
        if (auto r = lf_as<SimRecvOpen>(record, size))
            lf_onOpen(*r);
        break;
    case SimRecvId::Quit:
        // Only the running flag changes here; no exit or restart is requested.
        g_simRunning = false;
        break;
    case SimRecvId::Event:
        if (auto r = lf_as<SimRecvEvent>(record, size))
            lf_onSystemEvent(*r);
        break;
    case SimRecvId::EventObjectAddRemove:
        if (auto r = lf_as<SimRecvEventObjectAddRemove>(record, size))
            lf_onObjectAddRemove(*r);
        break;
    case SimRecvId::EventFilename:
        // Nothing is read from the record itself, so it needs no size check through lf_as.
        gf_logPrefixed("New file loaded");
        gf_updateUserStandName();
        lf_requestRestart(lf_restartAfterSeconds);
        break;
    case SimRecvId::EventFrame:
        if (auto r = lf_as<SimRecvEventFrame>(record, size))
            lf_onFrame(*r);
        break;
    case SimRecvId::SimObjectData:
        if (auto r = lf_as<SimRecvObjectData>(record, size))
            lf_onSimObjectData(*r);
        break;
    case SimRecvId::SimObjectDataByType:
        if (auto r = lf_as<SimRecvObjectDataByType>(record, size))
            lf_onSimObjectDataByType(*r);
        break;
    case SimRecvId::AssignedObjectId:
    case SimRecvId::ClientData:
        break;
    default:
        gf_logFormat("! Unknown Dispatch dwID {}", record->id);
        break;
    }
}

// The dispatch procedure: nothing thrown crosses the layer; the first
// failure is kept, and the rest of the batch is skipped.
void lf_dispatchProc(const SimRecv* record, std::uint32_t size, void*)
{
    // The header must be complete before the record id is read, so null or shorter records are
    // dropped silently.
    if (lf_handlerFailure || !record || size < sizeof(SimRecv))
        return;
    try {
        lf_handleRecord(record, size);
    } catch (...) {
        lf_handlerFailure = std::current_exception();
    }
}

void lf_rethrowHandlerFailure()
{
    if (lf_handlerFailure) {
        std::exception_ptr failure = lf_handlerFailure;
        // Cleared before the rethrow, because lf_dispatchProc ignores records for as long as a
        // failure is stored. The local copy keeps the exception alive meanwhile.
        lf_handlerFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

} // namespace

// ---- decisions ----

std::string gf_keepNameCharacters(std::string_view name)
{
    // Dropped characters leave no gap: "Name-v5!" becomes "Namev5".
    std::string kept;
    for (char c : name)
        if (lf_isAsciiAlnumOrSpace(static_cast<unsigned char>(c)))
            kept += c;
    return kept;
}

bool gf_simulatorTextAccepted(std::string_view text, std::string_view installPath, int p3dVersion)
{
    // The simulator's own text and the settings must agree on the same version, though the path or
    // the version number alone is enough on the settings' side. A text with "v6" is accepted with
    // a v5 path if p3dVersion is 6. In the text only the small "v" counts.
    const bool five = lf_contains(installPath, "v5") || lf_contains(installPath, "V5") || p3dVersion == 5;
    const bool six = lf_contains(installPath, "v6") || lf_contains(installPath, "V6") || p3dVersion == 6;
    return (lf_contains(text, "v5") && five) || (lf_contains(text, "v6") && six);
}

std::optional<std::int64_t> gf_zuluEpoch(std::int64_t year, std::int64_t dayOfYear, std::int64_t timeOfDaySeconds)
{
    // Day 366 passes in any year, and 86400 seconds passes as the midnight that ends the day.
    if (year < 1970 || year > 9999 || dayOfYear < 1 || dayOfYear > 366 || timeOfDaySeconds < 0 ||
        timeOfDaySeconds > 86400)
        return std::nullopt;
    // Leap days between 1 January 1970 and 1 January of the year.
    const auto leapsBefore = [](std::int64_t y) { return y / 4 - y / 100 + y / 400; };
    // For 2024, day 60, 3600 seconds: 490 - 477 gives 13 leap days, 19710 + 13 + 59 gives 19782
    // days, and the result is 1709168400. A leap day in the year itself is already contained in
    // the day of year.
    const std::int64_t leapDays = leapsBefore(year - 1) - leapsBefore(1969);
    const std::int64_t days = 365 * (year - 1970) + leapDays + (dayOfYear - 1);
    return days * 86400 + timeOfDaySeconds;
}

bool gf_isUserJump(const LatLon& previous, const LatLon& now)
{
    return gf_isPositionKnown(previous) && gf_distanceNm(previous, now) > g_userJumpLimitNm;
}

UserModelInfo gf_userModelInfo(const std::string& atcModel, const std::string& userTitle)
{
    if (atcModel.empty())
        throw UserErrorException(71, "atc_model= in [General] section of your aircraft.cfg is empty or missing");
    try {
        UserModelInfo info;
        std::string model = atcModel;
        const std::size_t key = model.find(".0.text");
        if (key != std::string::npos) {
            // The type stands just before ".0.text", and the longest candidate is tried first:
            // "AC_MODEL_B738.0.text" yields "B738" if that type has a wing span. If no candidate
            // has one, the whole text stays as the model.
            for (std::size_t length : {4u, 3u, 2u}) {
                // Without this, key - length would wrap around for a key near the start of the
                // text.
                if (key < length)
                    continue;
                const std::string candidate = model.substr(key - length, length);
                if (gf_halfWingspanNm(candidate) != 0) {
                    model = candidate;
                    break;
                }
            }
        }
        std::string line = "SimConnect: User aircraft model: " + model;

        // These two are not aircraft types to look up; they take the E190's half span and return
        // without a log line.
        if (lf_contains(model, "camerapod") || lf_contains(model, "Crew Vessel")) {
            info.model = model;
            info.halfSpanNm = gf_halfWingspanNm("E190");
            info.known = true;
            info.silent = true;
            return info;
        }

        // g_maxHalfSpanNm doubles as the mark for an unknown span. A model of more than four
        // characters is not looked up and gets it at once, which opens the way to the title test.
        double span = model.size() <= 4 ? gf_halfWingspanNm(model) : g_maxHalfSpanNm;
        bool deduced = false;
        // Nine characters of prefix and four of type make the 13 compared. Shorter titles are
        // passed over.
        if (span == g_maxHalfSpanNm && userTitle.size() >= 13) {
            const std::string prefix = userTitle.substr(0, 13);
            for (const char* type : {"A319", "A320", "A321"}) {
                if (prefix == std::string("Aerosoft ") + type) {
                    model = type;
                    line = "SimConnect: User aircraft model deduced from title: " + model;
                    const double typeSpan = gf_halfWingspanNm(model);
                    span = typeSpan != 0 ? typeSpan : g_maxHalfSpanNm;
                    deduced = true;
                    break;
                }
            }
        }
        // A type deduced from the title counts as known even if its span had to fall back to the
        // maximum.
        info.known = deduced || span != g_maxHalfSpanNm;
        if (info.known)
            line += fmt::format(", half wing span: {:.1F} meter", span * g_metresPerNm);
        line += fmt::format(", category: {}", gf_categoryName(gf_typeCategory(model)));
        info.model = model;
        info.halfSpanNm = span;
        info.logLine = line;
        return info;
    } catch (const UserErrorException&) {
        throw;
    } catch (...) {
        // Any other exception during the lookup reaches the user as error 73, while user errors
        // pass through above with their own number and text.
        throw UserErrorException(73, "It looks like you have not selected an aircraft as user vehicle");
    }
}

// ---- the session's side ----

void gf_dispatchSimConnect()
{
    // The handlers run inside this call, on the caller's thread. What one of them threw comes out
    // on the next line, when the simulator layer is no longer on the call stack.
    SimConnect_CallDispatch(g_simConnectHandle, lf_dispatchProc, nullptr);
    lf_rethrowHandlerFailure();
}

// Takes a single record through the same checks and handlers as a dispatch, including the rethrow
// of a handler's failure.
void gf_handleSimRecord(const void* record, std::uint32_t size)
{
    lf_dispatchProc(static_cast<const SimRecv*>(record), size, nullptr);
    lf_rethrowHandlerFailure();
}

void gf_resetReplyCounters()
{
    lf_frameCount = 0;
    // A failure left over from an earlier session would make lf_dispatchProc skip the new
    // session's records, the open reply among them.
    lf_handlerFailure = nullptr;
}

void gf_updateUserStandName()
{
    if (!g_userOnGroundKnown)
        return;
    // The link thread's own copy: g_userState belongs to the main loop.
    const UserAircraftState user = gf_latestUserState();
    // Above 2 knots the aircraft is taken as moving and the stand handed over earlier stays. An
    // empty name, with no stand close by, leaves it unchanged too.
    if (user.groundSpeed > 2.0)
        return;
    const std::string name = gf_closestStandName(LatLon{user.latitude, user.longitude});
    // The park-airport list and its file belong to the main loop: the stand is
    // handed over, and the list's owner records it in its first entry.
    if (!name.empty())
        g_userStandForParkList.set(name);
}

} // namespace jvt
