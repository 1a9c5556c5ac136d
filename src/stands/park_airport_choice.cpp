// The choice of the park airport: every 16 seconds the park airports list is
// measured from the user's position; an airport is picked (the one the user
// stands at, or the first park airport in sight while flying) or dropped when
// it goes out of sight. Also the saving of what was learned there.
#include "stands/static_parking.h"

#include "feed/rt_readers.h"
#include "frame/log/log.h"
#include "frame/run/run_services.h"
#include "frame/update/download.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/geodesy.h"
#include "frame/util/week_time.h"
#include "simlink/user_state.h"
#include "stands/airports_list.h"
#include "stands/park_airports_list.h"
#include "stands/park_airports_state.h"
#include "stands/learned_stand_file.h"
#include "stands/stand_file.h"
#include "stands/stand_file_fetch.h"
#include "stands/stand_quality.h"
#include "stands/stand_learning.h"
#include "stands/stand_search.h"
#include "window/main_window.h"
#include "window/option_services.h"
#include "window/status_line.h"

#include <fmt/format.h>

#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace jvt {

namespace {

Airport g_parkAirport;
ApfInfo g_apfInfo;
QualityPair g_apfQuality;
bool g_staticCalcPending = false;
LatLon g_lastMeasured{0.0, 0.0};
// The stand file of a park airport picked on the main loop is found (and an
// archived one fetched) by the fetch worker; the calculation waits for it.
std::string g_fetchFor;        // the airport whose stand file is asked for
bool g_fetchStarted = false;
// Other airports' stands for the nearest-stand look-up (see below).
using StandsOfAirport = std::shared_ptr<const PublishedStands>;
std::mutex lf_otherStandsMutex;
std::map<std::string, StandsOfAirport> lf_otherStands;
std::future<void> lf_otherStandsFetch;   // under lf_otherStandsMutex
bool lf_lookupPending = false;           // a look-up since the last check waited for a fetch

// Until the worker fetching another airport's stands is done (the start-up
// thread, which may wait).
void lf_waitForOtherStands()
{
    std::shared_future<void> running;
    {
        std::lock_guard lock(lf_otherStandsMutex);
        if (!lf_otherStandsFetch.valid())
            return;
        running = lf_otherStandsFetch.share();
    }
    running.wait();
}

double lf_userAltitude()
{
    return gf_userStateCopy().altitude;
}

bool lf_inSight(double distanceNm)
{
    return distanceNm <= AIRPORT_RANGE.value && lf_userAltitude() <= AIRPORT_HEIGHT.value;
}

LatLon lf_parkPosition()
{
    return {g_parkAirport.latitude, g_parkAirport.longitude};
}

void lf_publishPark()
{
    ParkShown shown = g_mainWindow.park();
    shown.airportCode = g_parkAirport.code;
    shown.airportName = g_parkAirport.code.empty() ? std::string() : g_parkAirport.name();
    shown.reservedStand = g_reservedStand;
    shown.rtTrafficWeek = g_rtTrafficWeek;
    g_mainWindow.publishPark(shown);
}

bool lf_setParkAirport(const std::string& code)
{
    const std::optional<Airport> a = gf_findAirport(code);
    if (!a)
        return false;
    g_parkAirport = *a;
    gf_setParkAirport(g_parkAirport);
    gf_logLine(fmt::format("The park airport is {}", g_parkAirport.name()));
    lf_publishPark();
    return true;
}

void lf_requestStaticCalculation()
{
    gf_lockParkingControls();
    gf_runServices().startSeenCollection();
}

// The user's stand into the park airports list and the reserved stand.
void lf_takeUserStand()
{
    std::string s;
    if (g_userOnGroundKnown) {
        const UserAircraftState user = gf_userStateCopy();
        s = g_userOnGround ? gf_closestStandName({user.latitude, user.longitude}) : std::string();
    }
    gf_withParkAirports([&](std::list<ParkAirport>& list) {
        if (!list.empty() && list.front().code == g_parkAirport.code) {
            if (!s.empty() && s != list.front().reservedStand) {
                list.front().reservedStand = s;
                gf_addParkAirport();
            }
        } else {
            list.push_front({g_parkAirport.code, s, lf_parkPosition(), 0.0});
            gf_addParkAirport();
        }
        g_reservedStand.clear();
        if (!list.empty() && list.front().code == g_parkAirport.code && !list.front().reservedStand.empty()) {
            const bool ok = gf_findStandByName(list.front().reservedStand) != g_stands.end();
            g_mainWindow.reservedStandOk = ok;
            if (ok)
                g_reservedStand = list.front().reservedStand;
        }
    });
    lf_publishPark();
}

// Asks the fetch worker for the park airport's stand file; a worker still
// busy with an earlier airport is asked again at the next check.
void lf_startParkFileFetch()
{
    g_fetchFor = g_parkAirport.code;
    (void)gf_takeParkFileFetch();   // an earlier airport's answer is of no use now
    g_fetchStarted = gf_startParkFileFetch(g_fetchFor);
}

// The worker's answer for the park airport once it is there.
std::optional<ParkFileFetch> lf_takeParkFile()
{
    if (g_fetchFor != g_parkAirport.code || !g_fetchStarted) {
        lf_startParkFileFetch();
        return std::nullopt;
    }
    std::optional<ParkFileFetch> fetched = gf_takeParkFileFetch();
    if (fetched && fetched->icao != g_fetchFor) {
        lf_startParkFileFetch();
        return std::nullopt;
    }
    if (fetched)
        g_fetchFor.clear();
    return fetched;
}

std::string lf_selectParkAirport(const ParkFileFetch& found)
{
    gf_clearStands();
    const std::string& reference = found.reference;
    if (!found.error.empty())
        return found.error;
    if (reference.empty())
        return fmt::format("{} not found", g_parkAirport.code);
    g_apfInfo = ApfInfo{};
    const std::string error = gf_readApf(reference, g_apfInfo, g_apfQuality);
    if (error.empty()) {
        if (g_apfQuality.Qf_real < 45 || g_stands.size() < 20) {
            g_softLearning = true;
            LEARN_SOFT.enable();
        } else {
            g_softLearning = false;
            if (LEARN_SOFT.value) {
                LEARN_SOFT.value = false;
                LEARN_SOFT.showValue();
                LEARN_SOFT.disable();
                g_learnSettingsChanged = true;
            }
        }
        lf_takeUserStand();
        g_stands.shrink_to_fit();
        gf_publishStands();
    }
    g_mainWindow.parkAirportActive = error.empty();
    g_mainWindow.parkAirportName.set(g_apfInfo.airportName);
    g_mainWindow.invalidate(g_parkBand);
    g_learnUpdates = 0;
    g_mainWindow.learnUpdates = 0;
    return error;
}

void lf_selectAndCalculate(const ParkFileFetch& found)
{
    const std::string error = lf_selectParkAirport(found);
    if (error.empty()) {
        g_parkAirportLoaded = true;
        gf_calculateStaticParking();
    } else {
        gf_showStatus(error, true);
        gf_resetParkAirport();
    }
}

// The stand file found at once: only on the start-up thread, which may wait.
ParkFileFetch lf_findParkFileNow()
{
    ParkFileFetch found;
    found.icao = g_parkAirport.code;
    found.reference = gf_findParkFile(found.icao);
    return found;
}

void lf_startStaticParking(bool now)
{
    if (now) {
        g_staticCalcPending = false;
        lf_selectAndCalculate(lf_findParkFileNow());
    } else {
        g_staticCalcPending = true;
        lf_requestStaticCalculation();
        lf_startParkFileFetch();
    }
}

void lf_findParkAirportIdle(const LatLon& position, bool now)
{
    if (g_userOnGround) {
        lf_lookupPending = false;
        const std::optional<Airport> a = gf_closestAirport(position);
        if (lf_lookupPending) {
            // A neighbour's stand file is being fetched: pick at a later check.
            lf_lookupPending = false;
            if (!now)
                return;
            lf_waitForOtherStands();
            lf_findParkAirportIdle(position, now);
            return;
        }
        if (!a) {
            gf_showStatus("User aircraft on the ground, no airport in sight", true);
        } else if (gf_airportFileExists(a->code)) {
            gf_logLine(fmt::format("User aircraft on the ground at {}", a->code));
            if (lf_setParkAirport(a->code))
                lf_startStaticParking(now);
        } else {
            gf_showStatus(fmt::format("User aircraft on the ground at {}, no airport file found", a->code), true);
        }
        return;
    }
    const std::optional<ParkAirport> f = gf_firstParkAirport();
    if (!f)
        return;
    const double d = gf_distanceNm(position, f->position);
    if (lf_inSight(d) && lf_setParkAirport(f->code)) {
        gf_showStatus(fmt::format("{} in sight at {:.1F} nm", f->code, d), true);
        g_staticCalcPending = true;
        lf_requestStaticCalculation();
        lf_startParkFileFetch();
    }
}

void lf_checkParkAirportInSight(const LatLon& position)
{
    if (g_userOnGround)
        return;
    const double dPark = gf_distanceNm(position, lf_parkPosition());
    if (lf_inSight(dPark)) {
        const std::optional<ParkAirport> f = gf_firstParkAirport();
        if (!f || f->code == g_parkAirport.code)
            return;
        const double d = gf_distanceNm(position, f->position);
        if (!lf_inSight(d) || d > dPark)
            return;
        gf_logLine(fmt::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first",
                               gf_timeText(), f->code, d, g_parkAirport.name()));
        gf_flushStatic();
        return;
    }
    gf_logLine(fmt::format("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed", gf_timeText(),
                           g_parkAirport.name(), dPark));
    gf_flushStatic();
}

std::filesystem::path lf_learnedFolder(const std::string& publisher)
{
    const std::filesystem::path learned = gf_programPath("airports\\learned");
    const std::filesystem::path folder = publisher == "stock" || publisher == "ORBX"
                                             ? learned / publisher
                                             : learned / "thirdparty" / gf_publisherFolderName(publisher);
    std::error_code error;
    std::filesystem::create_directories(folder, error);   // a failure shows as the failed save
    return folder;
}

// The stand names and positions of another airport's stand file, in file
// order: a local file is read where it is, an archived one through the
// temporary "airport.xml" (removed again whatever happens), from the download
// site when one is set, else from the archive shipped in the program folder.
// Each airport is read once and kept. A download would hold up the main loop:
// it runs on a worker, one airport at a time, and the look-up asking for it
// is answered as pending until the worker has kept its stands.

StandsOfAirport lf_readStandsFile(const std::string& reference)
{
    auto stands = std::make_shared<PublishedStands>();
    if (reference.empty())
        return stands;
    std::filesystem::path file;
    const std::filesystem::path temporary = gf_programPath("airport.xml");
    struct RemoveTemporary {
        std::filesystem::path path;
        ~RemoveTemporary()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } removeTemporary{temporary};
    if (reference.rfind("airports", 0) == 0)
        file = gf_programPath(reference);
    else if (gf_downloadParkFile(reference, temporary).empty())
        file = temporary;
    else
        return stands;
    pugi::xml_document document;
    if (!document.load_file(file.c_str()))
        return stands;
    const pugi::xml_node positions = document.child("parkpositions");
    for (const pugi::xml_node pos : positions.children("parkpos"))
        stands->stands.push_back({pos.attribute("id").as_string(),
                                  {pos.attribute("latitude").as_double(), pos.attribute("longitude").as_double()}});
    return stands;
}

// Under lf_otherStandsMutex: true when no fetch is running any more.
bool lf_otherFetchDone()
{
    if (!lf_otherStandsFetch.valid())
        return true;
    if (lf_otherStandsFetch.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    lf_otherStandsFetch.get();
    return true;
}

// The airport's stands, or nullptr while a worker fetches them.
StandsOfAirport lf_standsOfOtherAirport(const std::string& code)
{
    std::lock_guard lock(lf_otherStandsMutex);
    if (auto it = lf_otherStands.find(code); it != lf_otherStands.end())
        return it->second;
    // With a download site, finding the file asks the site as well.
    if (gf_downloadBase().empty())
        return lf_otherStands.emplace(code, lf_readStandsFile(gf_findParkFile(code))).first->second;
    if (lf_otherFetchDone())
        lf_otherStandsFetch = std::async(std::launch::async, [code] {
            StandsOfAirport stands;
            try {
                stands = lf_readStandsFile(gf_findParkFile(code));
            } catch (const std::exception& e) {
                gf_logLine(fmt::format("exception in gf_readDestApfForClosestStand: {}", e.what()));
                stands = std::make_shared<PublishedStands>();
            }
            std::lock_guard kept(lf_otherStandsMutex);
            lf_otherStands.emplace(code, std::move(stands));
        });
    return nullptr;
}

} // namespace

void gf_saveParkAirportFile()
{
    ApfAirport apf;
    apf.icao = g_parkAirport.code;
    apf.airportName = g_apfInfo.airportName;
    apf.publisher = g_apfInfo.publisher;
    apf.altitudeFt = g_apfInfo.altitudeFt;
    apf.qfReal = apf.qfSoft = 0;
    for (Stand& s : g_stands) {
        int number = 0;
        for (StandOption& o : s.options)
            o.number = ++number;
    }
    const bool handmade = g_apfHandmade;
    for (const Stand& s : g_stands) {
        if (handmade) {
            apf.stands.push_back(s);
            continue;
        }
        Stand kept = s;
        std::erase_if(kept.options, [](const StandOption& o) { return !o.learnedNow; });
        if (!kept.manual && kept.options.empty() && !kept.radiusChanged && !kept.cargoChanged)
            continue;
        apf.stands.push_back(std::move(kept));
    }
    if (handmade) {
        const QualityPair q = gf_computeQuality();
        apf.qfReal = q.Qf_real;
        apf.qfSoft = q.Qf_soft;
    }
    const std::filesystem::path path = lf_learnedFolder(g_apfInfo.publisher) / (g_parkAirport.code + ".xml");
    const bool ok = gf_writeParkFile(apf, path, true);
    const int updates = g_learnUpdates;
    if (ok)
        gf_showStatus(fmt::format("{}{} \"{}\" saved with {} update{} {}", gf_timeOfDayText(), handmade ? " handmade" : "",
                                  path.string(), updates, updates == 1 || updates < 0 ? "" : "s",
                                  g_learnSettingsChanged ? "and one or more parameter changes" : ""),
                      true);
    else
        gf_showStatus(fmt::format("{} saving \"{}\" did not succeed", gf_timeOfDayText(), path.string()), true);
    g_learnUpdates = 0;
    g_mainWindow.learnUpdates = 0;
    g_learnSettingsChanged = false;
}

void gf_resetParkAirport()
{
    if (g_parkAirportLoaded && (g_learnSettingsChanged || g_learnUpdates > 0) && !g_parkAirport.code.empty())
        gf_saveParkAirportFile();
    g_learnUpdates = 0;
    g_apfHandmade = false;
    g_parkAirportLoaded = false;
    g_rtTrafficWeek = 0;
    g_flushStaticButton.disable();
    parking_percentage.disable();
    g_parkAirport = Airport{};
    gf_setParkAirport(g_parkAirport);
    // Below the old airport's elevation an aircraft is no longer on the ground.
    g_trafficReader.setAirportElevation(std::nullopt);
    g_mainWindow.learnUpdates = 0;
    g_staticRemovals.clear();
    g_parkingPositions.clear();
    gf_clearStands();
    g_mainWindow.parkAirportActive = false;
    g_mainWindow.parkAirportName.set({});
    g_mainWindow.parkPublisher.set({});
    g_mainWindow.handmadeParkFile = false;
    g_mainWindow.invalidate(g_parkBand);
    lf_publishPark();
}

void gf_clearParkingForRestart()
{
    gf_setParkAirport(Airport{});
    g_trafficReader.setAirportElevation(std::nullopt);
    g_parkingPositions.clear();
    g_staticRemovals.clear();
    g_staticAircraft.clear();
    g_staticStayers.clear();
    g_liveParked.clear();
    gf_withParkAirports([](std::list<ParkAirport>& list) { list.clear(); });
    g_staticParkingBusy = false;
    g_mainWindow.invalidate(g_optionsBand);
    g_standTimes.clear();
    gf_clearStands();
    g_parkAirportLoaded = false;
    g_apfHandmade = false;
    g_rtTrafficWeek = 0;
    g_learnUpdates = 0;
    g_learnSettingsChanged = false;
    gf_resetParkAirportChoice();
}

void gf_resetParkAirportChoice()
{
    g_parkAirport = Airport{};
    g_apfInfo = ApfInfo{};
    g_apfQuality = QualityPair{};
    g_softLearning = false;
    g_staticCalcPending = false;
    g_lastMeasured = {0.0, 0.0};
    g_fetchFor.clear();
    g_fetchStarted = false;
    std::future<void> running;
    {
        std::lock_guard lock(lf_otherStandsMutex);
        running = std::move(lf_otherStandsFetch);
    }
    if (running.valid())
        running.wait();
    std::lock_guard lock(lf_otherStandsMutex);
    lf_otherStands.clear();
    lf_lookupPending = false;
}

void gf_staticParkingCheck(int first)
{
    static const bool lookupInstalled = [] {
        gf_setClosestStandLookup(gf_readDestApfForClosestStand);
        return true;
    }();
    (void)lookupInstalled;
    if (g_staticParkingBusy && g_parkingPositions.empty()) {
        gf_unlockParkingControls();
        gf_clearStatus();
        gf_countStaticParked(true);
        gf_countLiveParked(true);
    }
    if (g_staticCalcPending) {
        // The calculation waits for the stand file (checked again in 16 s).
        const std::optional<ParkFileFetch> found = lf_takeParkFile();
        if (!found)
            return;
        gf_clearStatus();
        g_staticCalcPending = false;
        lf_selectAndCalculate(*found);
        return;
    }
    const UserAircraftState user = gf_userStateCopy();
    const LatLon position{user.latitude, user.longitude};
    if (!gf_isPositionKnown(position))
        return;
    gf_withParkAirports([&](std::list<ParkAirport>& list) {
        if (list.empty())
            return;
        if (position.latitude != g_lastMeasured.latitude || position.longitude != g_lastMeasured.longitude) {
            g_lastMeasured = position;
            if (DESTINATION.value().empty()) {
                for (ParkAirport& p : list)
                    p.distanceNm = gf_distanceNm(position, p.position);
                list.sort([](const ParkAirport& a, const ParkAirport& b) { return a.distanceNm < b.distanceNm; });
            }
        } else {
            list.front().distanceNm = gf_distanceNm(position, list.front().position);
        }
    });
    if (!g_parkAirport.code.empty())
        lf_checkParkAirportInSight(position);
    else
        lf_findParkAirportIdle(position, first != 0);
}

bool gf_checkParkAirports(bool checkStand, std::string& message)
{
    if (!gf_readParkAirports())
        return false;
    // The user's edit of the first line's stand becomes the reserved stand,
    // unless the user stands at a stand now (that one is reserved then).
    std::optional<ParkAirport> first = gf_firstParkAirport();
    if (checkStand && g_userOnGroundKnown && !g_staticParkingBusy && first && !g_parkAirport.code.empty() &&
        first->code == g_parkAirport.code && g_mainWindow.userStand.get().empty() &&
        !first->reservedStand.empty() && first->reservedStand != g_reservedStand) {
        message = fmt::format("reserved stand changed from \"{}\" to \"{}\"", g_reservedStand,
                              first->reservedStand);
        if (!g_reservedStand.empty())
            if (auto old = gf_findStandByName(g_reservedStand); old != g_stands.end())
                old->reserved = false;
        g_reservedStand = first->reservedStand;
        gf_freeUserStand();
        if (auto now = gf_findStandByName(g_reservedStand); now != g_stands.end())
            now->reserved = true;
        lf_publishPark();
        g_mainWindow.invalidate(g_parkBand);
    }
    if (message.empty())
        message = "park airports and stands are okay";
    return true;
}

double gf_readDestApfForClosestStand(const std::string& code, const LatLon& position, std::string& stand)
{
    stand.clear();
    if (code.empty())
        return 100.0;
    // The park airport's stands as published; another airport's from its
    // stand file, read once. The look-up may run on any thread.
    std::shared_ptr<const PublishedStands> stands;
    if (code == gf_parkAirportCopy().code) {
        stands = gf_publishedStands();
    } else {
        try {
            stands = lf_standsOfOtherAirport(code);
        } catch (const std::exception& e) {
            gf_logLine(fmt::format("exception in gf_readDestApfForClosestStand: {}", e.what()));
            return 100.0;
        }
        if (!stands) {
            lf_lookupPending = true;
            return 100.0;
        }
    }
    double best = 100.0;
    for (const PublishedStands::Entry& s : stands->stands) {
        const double d = gf_distanceNm(position, s.position);
        if (d < best) {
            best = d;
            stand = s.name;
        }
    }
    return best;
}

} // namespace jvt
