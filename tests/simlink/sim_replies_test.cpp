// The reply handlers over hand-built records, and their plain decisions.
#include "sim_link_fixture.h"

#include "frame/log/exceptions.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/week_time.h"
#include "liveries/type_lookups.h"
#include "support/reference_types.h"
#include "simlink/sim_ids.h"

#include <cstring>
#include <tuple>

namespace jvt::test {
namespace {

using namespace platform;

// A receive record with its data block, kept aligned.
class Record {
public:
    // Callers fill in the fields of the head that matter to them; size and id are overwritten here
    // to fit the record. The data block follows directly after the head, as in a received record.
    template <typename T>
    explicit Record(const T& head, SimRecvId id, const void* data = nullptr, std::size_t dataSize = 0)
    {
        const std::size_t size = sizeof(T) + dataSize;
        // Rounds up to whole 8-byte words, which also gives the alignment that the doubles in the
        // records need. A record of 60 bytes takes (60 + 7) / 8 = 8 words, or 64 bytes.
        m_storage.assign((size + 7) / 8, 0);
        T copy = head;
        copy.size = static_cast<std::uint32_t>(size);
        copy.id = static_cast<std::uint32_t>(id);
        std::memcpy(m_storage.data(), &copy, sizeof(T));
        // Records without data pass a null pointer, which memcpy must not be given even for a
        // length of zero.
        if (dataSize)
            std::memcpy(reinterpret_cast<char*>(m_storage.data()) + sizeof(T), data, dataSize);
        // Holds the exact byte count and not the rounded storage, so the handler's length checks
        // see the true size.
        m_size = static_cast<std::uint32_t>(size);
    }
    void handle() const { gf_handleSimRecord(m_storage.data(), m_size); }

private:
    std::vector<std::uint64_t> m_storage;
    std::uint32_t m_size = 0;
};

Record lf_objectData(RequestId request, std::uint32_t objectId, const void* data, std::size_t size)
{
    SimRecvObjectData head;
    head.requestId = gf_idNumber(request);
    head.objectId = objectId;
    head.entryNumber = 1;
    head.outOf = 1;
    return Record(head, SimRecvId::SimObjectData, data, size);
}

// Day 60 of 2024 is 29 February. The time of day is left at its default, which gives the epoch
// 1709164800 that the user state test expects.
Record lf_userState(double latitude, double longitude, double altitude = 100, double agl = 0)
{
    UserAircraftState s;
    s.latitude = latitude;
    s.longitude = longitude;
    s.altitude = altitude;
    s.altitudeAboveGround = agl;
    s.zuluYear = 2024;
    s.zuluDayOfYear = 60;
    return lf_objectData(RequestId::userState, 1, &s, sizeof s);
}

Record lf_text(RequestId request, const std::string& text, std::size_t size)
{
    // The block is zero-filled and at least one byte longer than the text, so the text is
    // terminated even when size is too small for it.
    std::vector<char> block(std::max(size, text.size() + 1), 0);
    std::memcpy(block.data(), text.data(), text.size());
    return lf_objectData(request, 1, block.data(), block.size());
}

Record lf_inRange(std::uint32_t objectId, double agl, double ground, std::int64_t onGround, const std::string& atc)
{
    // Mirrors the layout of the in-range reply: 8 + 8 + 8 + 32 = 56 bytes without padding. The
    // order and widths of the fields must stay in step with what the handler reads.
    struct Block {
        double agl;
        double ground;
        std::int64_t onGround;
        char atc[32];
    } block{agl, ground, onGround, {}};
    // Copies at most 31 characters, so the last byte stays zero and the callsign is terminated.
    std::strncpy(block.atc, atc.c_str(), sizeof block.atc - 1);
    SimRecvObjectDataByType head;
    head.requestId = gf_idNumber(RequestId::inRange);
    head.objectId = objectId;
    return Record(head, SimRecvId::SimObjectDataByType, &block, sizeof block);
}

Record lf_frame(float rate)
{
    SimRecvEventFrame f;
    f.eventId = gf_idNumber(EventId::frame);
    f.frameRate = rate;
    return Record(f, SimRecvId::EventFrame);
}

// Returns a copy made under the lock, so a test can inspect the events without holding the mutex.
// The queue itself is left as it was.
std::vector<SimEvent> lf_events()
{
    std::lock_guard lock(g_simEventMutex);
    return g_simEvents;
}

using SimRepliesTest = SimLinkTest;

// The day of the year counts from 1 and the time is in seconds of the day. Day 60 of 2024 is 59
// days after 1704067200: 59 * 86400 = 5097600, giving 1709164800. Years before 1970, day 0, day
// 367, negative times and times above 86400 give no value.
TEST(SimReplyDecisions, ZuluEpoch)
{
    EXPECT_EQ(gf_zuluEpoch(2024, 1, 0), 1704067200);
    EXPECT_EQ(gf_zuluEpoch(2024, 60, 0), 1709164800);
    EXPECT_EQ(gf_zuluEpoch(2025, 1, 3600), 1735693200);
    EXPECT_EQ(gf_zuluEpoch(1970, 1, 0), 0);
    // The last second of 31 December 2000, one short of 978307200. It comes out right only if 2000
    // has 366 days.
    EXPECT_EQ(gf_zuluEpoch(2000, 366, 86399), 978307199);   // a century leap year
    EXPECT_EQ(gf_zuluEpoch(2100, 60, 0), 4107542400);       // 2100 is no leap year: 1 March
    EXPECT_EQ(gf_zuluEpoch(9999, 1, 0), 253370764800);
    // A garbage year ends at once instead of counting years.
    for (auto [year, day, time] : {std::tuple{std::int64_t{9'000'000'000'000'000'000}, 1, 0},
                                   std::tuple{std::int64_t{-5}, 1, 0}, std::tuple{std::int64_t{1969}, 1, 0},
                                   std::tuple{std::int64_t{2024}, 0, 0}, std::tuple{std::int64_t{2024}, 367, 0},
                                   std::tuple{std::int64_t{2024}, 1, -1}, std::tuple{std::int64_t{2024}, 1, 86401}})
        EXPECT_EQ(gf_zuluEpoch(year, day, time), std::nullopt) << year << " " << day << " " << time;
}

TEST(SimReplyDecisions, SimulatorNameAndVersion)
{
    // The registered sign is two bytes in UTF-8 and both must go. Letters, digits and spaces stay.
    EXPECT_EQ(gf_keepNameCharacters("Prepar3D\xC2\xAE v5"), "Prepar3D v5");
    EXPECT_EQ(gf_keepNameCharacters("\xC2\xAE\xE2\x80\x94!"), "");
    struct Case {
        const char* text;
        const char* path;
        int p3dVersion;
        bool accepted;
    };
    // A version in the install path outweighs the configured number: v5 is accepted with number 6
    // when the path says V5, and v6 is refused with number 5 when the path says v5. Without a path
    // the number decides. The path may use a capital V, the simulator's own text may not.
    for (const Case& c : std::initializer_list<Case>{
             {"Prepar3D v5 (5.4.9.28482)", "", 5, true},
             {"Prepar3D v5 (5.4.9.28482)", "C:\\Prepar3D V5", 6, true},
             {"Prepar3D v6 (6.0.1.1)", "C:\\Prepar3D v5", 5, false},
             {"Prepar3D v6 (6.0.1.1)", "", 6, true},
             {"Prepar3D V5 (5.4.9.28482)", "", 5, false}, // only the lower-case form counts
             {" (5.4.9.28482)", "", 5, false},
         })
        EXPECT_EQ(gf_simulatorTextAccepted(c.text, c.path, c.p3dVersion), c.accepted) << c.text << " / " << c.path;
}

TEST(SimReplyDecisions, UserJumpNeedsAKnownPreviousPositionAndMoreThanTenMiles)
{
    const LatLon start{51.47, -0.45};
    // A default LatLon stands for a position not yet known, so the first known position is not a
    // jump however far away it is.
    EXPECT_FALSE(gf_isUserJump(LatLon{}, start));
    // One minute of latitude is one nautical mile, so 10.1 / 60 degrees is a move of 10.1 miles
    // and the 9.9 below stays within the limit.
    EXPECT_TRUE(gf_isUserJump(start, LatLon{start.latitude + 10.1 / 60.0, start.longitude}));
    EXPECT_FALSE(gf_isUserJump(start, LatLon{start.latitude + 9.9 / 60.0, start.longitude}));
}

class UserModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The numbers are the categories of the types. Category 2 appears as "Large" in the log
        // lines expected below.
        m_types.add({"A320", "A319", "E190"}, 2);
        m_types.add("B744", 3);
        // Half spans are held in nautical miles, hence metres divided by 1852. The log line turns
        // them back: 18.04 m is shown as 18.0 meter.
        g_halfSpanByType = {{"A320", 18.04 / 1852.0}, {"A319", 17.9 / 1852.0}, {"E190", 14.3 / 1852.0},
                            {"B744", 32.2 / 1852.0}};
        g_categoryHalfSpanNm = {0.005, 0.008, 0.01, 0.03, 0.006, 0.007};
        g_maxHalfSpanNm = 40.0 / 1852.0;
    }
    ScopedReferenceTypes m_types;
};

TEST_F(UserModelTest, TypeAndSpanFromTheAtcModel)
{
    // The type is found inside the longer localisation key and the rest of the key is dropped.
    UserModelInfo info = gf_userModelInfo("ATCCOM.AC_MODEL_A320.0.text", "");
    EXPECT_EQ(info.model, "A320");
    EXPECT_TRUE(info.known);
    EXPECT_EQ(info.logLine, "SimConnect: User aircraft model: A320, half wing span: 18.0 meter, category: Large");

    info = gf_userModelInfo("BOEING747", "");
    EXPECT_FALSE(info.known);
    // An unknown model gets the largest half span, 40 m here, so that its size is not
    // underestimated. The log line then leaves the span out.
    EXPECT_EQ(info.halfSpanNm, g_maxHalfSpanNm);
    EXPECT_EQ(info.logLine, "SimConnect: User aircraft model: BOEING747, category: Light");

    // The model names no known type, so the title is searched for one, and the log line says that
    // the type was deduced.
    info = gf_userModelInfo("AEROSOFTBUS", "Aerosoft A319 professional");
    EXPECT_EQ(info.model, "A319");
    EXPECT_TRUE(info.known);
    EXPECT_EQ(info.logLine,
              "SimConnect: User aircraft model deduced from title: A319, half wing span: 17.9 meter, category: Large");

    info = gf_userModelInfo("camerapod", "");
    EXPECT_TRUE(info.silent);
    // The camera gets the same half span as the E190 in the table above, although it is not a
    // known aircraft type.
    EXPECT_EQ(info.halfSpanNm, 14.3 / 1852.0);
}

TEST_F(UserModelTest, EmptyOrUnusableModelIsAUserError)
{
    auto code = [](const std::string& model) {
        // The user error code is the start of the exception's text, so the first three characters
        // are enough to tell which error was raised.
        try {
            gf_userModelInfo(model, "");
        } catch (const UserErrorException& e) {
            return std::string(e.what()).substr(0, 3);
        }
        return std::string("none");
    };
    EXPECT_EQ(code(""), "71:");
}

TEST_F(SimRepliesTest, UserStateStoresZeroForNegativeAltitudeAndTakesTheUserId)
{
    lf_userState(51.47, -0.45, -5.0, 3.5).handle();
    const UserAircraftState s = gf_latestUserState();
    // The altitude of -5 is stored as 0, while the height above ground is kept as reported.
    EXPECT_EQ(s.altitude, 0.0);
    EXPECT_EQ(s.altitudeAboveGround, 3.5);
    EXPECT_EQ(g_userObjectId, 1u);
    EXPECT_TRUE(gf_exitCalls().empty()); // the first reply never jumps

    // Set for the second reply and put back before the checks, so that a failing check cannot
    // leave the global changed for later tests.
    g_rtProfessional = true;
    // This is 10.1 miles north of the first reply. That one stored a position, so this counts as a
    // jump and asks for a restart in 30 seconds.
    lf_userState(51.47 + 10.1 / 60.0, -0.45).handle();
    g_rtProfessional = false;
    EXPECT_EQ(gf_acceptedExits(g_exitRestart, 30), 1);
    EXPECT_EQ(g_simZuluEpoch, 1709164800);
}

TEST_F(SimRepliesTest, OnGroundReplyTicksAndIsTakenOnlyWithAKnownPosition)
{
    const std::int64_t onGround = 1;
    lf_objectData(RequestId::userOnGround, 1, &onGround, sizeof onGround).handle();
    // exchange(false) reads the tick and clears it, so the same check further down can pass only
    // if the second reply sets it anew.
    EXPECT_TRUE(g_oneSecondTick.exchange(false));
    // The reply carried a value, but without a user position it is not taken. The tick comes
    // regardless, so whatever waits for it keeps running.
    EXPECT_FALSE(g_userOnGroundKnown);

    lf_userState(51.47, -0.45).handle();
    lf_objectData(RequestId::userOnGround, 1, &onGround, sizeof onGround).handle();
    EXPECT_TRUE(g_oneSecondTick.exchange(false));
    EXPECT_TRUE(g_userOnGroundKnown);
    EXPECT_TRUE(g_userOnGround);
}

TEST_F(SimRepliesTest, EveryThirtiethFrameStoresTheFrameRate)
{
    for (int i = 1; i <= 29; ++i)
        lf_frame(10.0f).handle();
    EXPECT_EQ(g_simFrameRate, 0.0f);
    lf_frame(30.0f).handle();
    // The rate stored is that of the 30th frame itself. A mean over the 30 frames would be (29 *
    // 10 + 30) / 30, about 10.7.
    EXPECT_EQ(g_simFrameRate, 30.0f);
    for (int i = 31; i <= 59; ++i)
        lf_frame(99.0f).handle();
    EXPECT_EQ(g_simFrameRate, 30.0f);
    lf_frame(60.0f).handle();
    EXPECT_EQ(g_simFrameRate, 60.0f);
}

TEST_F(SimRepliesTest, TitleIsCutTo48AndLoggedOnlyWhenItChanges)
{
    // Longer than the 48 characters kept, yet short enough for the 64-byte block, so the cut is
    // made by the handler and not by the record.
    const std::string title(60, 'T');
    lf_text(RequestId::userTitle, title, 64).handle();
    lf_text(RequestId::userTitle, title, 64).handle();
    EXPECT_EQ(g_userTitle.get(), std::string(48, 'T'));
    EXPECT_EQ(g_mainWindow.userTitle.get(), std::string(48, 'T'));
    EXPECT_EQ(logCount("SimConnect: User aircraft title: "), 1);
}

TEST_F(SimRepliesTest, InRangeRecognisesOurObjectsAndReportsTheOthers)
{
    g_userObjectId = 1;
    // The fields are the send id, the hex id and the callsign. The reply carries no hex id, so a
    // new object is matched to its creation by callsign, and the hex id is then passed on in the
    // event.
    g_pendingCreates = {PendingCreate{7, 0x4CA123, "BAW123"}, PendingCreate{8, 17, "EZY9*"}};
    // These ids were announced as new. Recognition needs both an id from this list and a callsign
    // from the pending creations; 1003 has the first without the second.
    g_newObjectIds = {1, 1001, 1002, 1003};

    lf_inRange(1, 0, 80, 1, "G-USER").handle();           // the user: ignored even when listed
    lf_inRange(1001, 12.0, 80, 0, "BAW123").handle();     // live
    lf_inRange(1002, 0.0, 80, 1, "EZY9*").handle();       // static
    lf_inRange(1003, 0.0, 80, 1, "OTHER").handle();       // not ours: warning only
    lf_inRange(2000, 100.0, 80, 0, "DLH4").handle();      // someone else's: in-range data
    lf_inRange(2001, 2600.0, 80, 0, "DLH5").handle();     // too high
    lf_inRange(2002, 0.0, 80, 1, "EZY7*").handle();       // a static's starred callsign
    lf_inRange(2003, 0.0, 80, 1, "").handle();            // no ATC id

    const std::vector<SimEvent> events = lf_events();
    // Eight replies leave three events: one for each of our two objects and one for object 2000.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, SimEventType::liveAdded);
    EXPECT_EQ(events[0].objectId, 1001);
    EXPECT_EQ(events[0].value, 0x4CA123);
    EXPECT_EQ(events[0].b, 12.0);
    EXPECT_EQ(events[1].type, SimEventType::staticAdded);
    EXPECT_EQ(events[1].value, 17);
    EXPECT_EQ(events[1].b, 0.0);
    EXPECT_EQ(events[2].type, SimEventType::inRangeData);
    EXPECT_EQ(events[2].objectId, 2000);
    // For an aircraft that is not ours, value is the on-ground flag, a the ground altitude and b
    // the height above ground.
    EXPECT_EQ(events[2].value, 0);
    EXPECT_EQ(events[2].a, 80.0);
    EXPECT_EQ(events[2].b, 100.0);
    // Recognised and unknown objects both leave the list, so they are not examined again. The
    // user's id stays because its reply is ignored before the list is touched.
    EXPECT_EQ(g_newObjectIds, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(g_pendingCreates.empty());
    EXPECT_EQ(logCount("just created, but not by QORV_P3D, oid: 1003, callsign \"OTHER\" unknown"), 1);
    {
        std::lock_guard lock(g_simConnectMutex);
        EXPECT_EQ(g_clientEventQueue.size(), 6u); // three freezes for each of ours
    }
}

TEST_F(SimRepliesTest, ExceptionsByNumber)
{
    // The first field is the send id, which is how an exception finds the creation that caused it:
    // 99 matches nothing, 9 and 7 match these entries.
    g_pendingCreates = {PendingCreate{7, 0x4CA123, "BAW123"}, PendingCreate{9, 0, "ZERO"}};
    auto exception = [](SimException number, std::uint32_t sendId = 0, std::uint32_t index = 0) {
        SimRecvException e;
        e.exception = static_cast<std::uint32_t>(number);
        e.sendId = sendId;
        e.index = index;
        return Record(e, SimRecvId::Exception);
    };
    exception(SimException::CreateObjectFailed, 99).handle(); // no such send id: nothing
    EXPECT_EQ(g_pendingCreates.size(), 2u);
    exception(SimException::CreateObjectFailed, 9).handle(); // hex id 0: dropped quietly
    exception(SimException::CreateObjectFailed, 7).handle();
    EXPECT_TRUE(g_pendingCreates.empty());
    const std::vector<SimEvent> events = lf_events();
    // Both entries are gone but there is one event. A failure is reported by hex id, so an entry
    // with hex id 0 has nothing to report.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, SimEventType::createFailed);
    EXPECT_EQ(events[0].value, 0x4CA123);

    exception(SimException::UnrecognizedId).handle(); // user position unknown: not logged
    EXPECT_EQ(logCount("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), 0);
    exception(SimException::TooManyObjects).handle();
    EXPECT_EQ(gf_statusLineState().statusText, "SimConnect: too many objects (max 1000)");
    // A number without a known name must still be logged, by its number.
    exception(static_cast<SimException>(42)).handle();
    EXPECT_EQ(logCount("SIMCON EXCEP 42"), 1);
    try {
        exception(SimException::VersionMismatch, 0, 4).handle();
        // The handler has to throw here. Without this line the test would pass silently if it
        // returned normally.
        ADD_FAILURE() << "no user error";
    } catch (const UserErrorException& e) {
        EXPECT_STREQ(e.what(), "95: Simconnect Version Mismatch, dwindex: 4 ");
    }
}

TEST_F(SimRepliesTest, ObjectAddedAndRemovedOfAircraftOnly)
{
    g_userObjectId = 1;
    auto addRemove = [](EventId event, std::uint32_t id, SimObjectType type) {
        SimRecvEventObjectAddRemove r;
        r.eventId = gf_idNumber(event);
        r.data = id;
        r.objectType = static_cast<std::uint32_t>(type);
        return Record(r, SimRecvId::EventObjectAddRemove);
    };
    addRemove(EventId::objectAdded, 1, SimObjectType::Aircraft).handle();
    addRemove(EventId::objectAdded, 1005, SimObjectType::Aircraft).handle();
    addRemove(EventId::objectAdded, 1006, SimObjectType::Boat).handle();
    addRemove(EventId::objectRemoved, 1007, SimObjectType::Aircraft).handle();
    // An added aircraft is noted here until an in-range reply tells whose it is, and no event is
    // queued yet. The user's own object and the boat are left out.
    EXPECT_EQ(g_newObjectIds, std::vector<std::uint32_t>{1005});
    const std::vector<SimEvent> events = lf_events();
    ASSERT_EQ(events.size(), 1u);
    // A removal needs no such wait and goes to the main loop at once, with the object id as its
    // key.
    EXPECT_EQ(events[0].type, SimEventType::removed);
    EXPECT_EQ(events[0].objectId, 1007);

    SimRecv odd;
    Record(odd, static_cast<SimRecvId>(77)).handle();
    EXPECT_EQ(logCount("! Unknown Dispatch dwID 77"), 1);
}

TEST_F(SimRepliesTest, ShortRecordsAreIgnoredWithALogLine)
{
    const double half = 1.0;
    // Eight bytes cannot hold a full user state. The handler must check the length before reading
    // the block, and the log names the size of the data without the head.
    lf_objectData(RequestId::userState, 1, &half, sizeof half).handle();
    EXPECT_EQ(gf_latestUserState().latitude, 0.0);
    EXPECT_EQ(logCount("SimConnect user state reply of 8 bytes ignored"), 1);
}

// The name and the four numbers become the text that the version test sees: "Prepar3D v5" with 5,
// 4, 9 and 28482 gives "Prepar3D v5 (5.4.9.28482)".
Record lf_open(const char* name, std::uint32_t major, std::uint32_t minor, std::uint32_t buildMajor,
                std::uint32_t buildMinor)
{
    SimRecvOpen open;
    std::strncpy(open.applicationName, name, sizeof open.applicationName - 1);
    open.applicationVersionMajor = major;
    open.applicationVersionMinor = minor;
    open.applicationBuildMajor = buildMajor;
    open.applicationBuildMinor = buildMinor;
    return Record(open, SimRecvId::Open);
}

TEST_F(SimRepliesTest, OpenChecksTheSimulatorThatAnswered)
{
    struct Case {
        const char* name;
        std::uint32_t major;
        const char* installPath;
        int p3dVersion;
        const char* error;   // the user error, "" when accepted
        const char* logged;  // a line the log must hold
        bool connected;
    };
    // The connected flag is set before the version test, so it is true even in the cases that end
    // in a user error. An empty name is the exception: it gives a log line, no error and no
    // connection. The second case is accepted with number 5 because the install path says v6.
    const Case cases[] = {
        {"Prepar3D\xC2\xAE v5", 5, "", 5, "", "Prepar3D v5 (5.4.9.28482) connected ", true},
        {"Prepar3D v6", 6, "C:\\Lockheed Martin\\Prepar3D v6\\", 5, "", "Prepar3D v6 (6.4.9.28482) connected ", true},
        {"Prepar3D v6", 6, "C:\\P3D v5\\", 5, "78: wrong P3D version \"Prepar3D v6 (6.4.9.28482)\" connects ... ?",
         "Prepar3D v6 (6.4.9.28482) connected ", true},
        {"SunRise", 1, "", 5, "78: SunRise, (MSFS) not being P3D connects ... ?", "", true},
        // Nothing left after the filter: the version test fails.
        {"\xC2\xAE\xE2\x80\x94", 5, "", 5, "78: wrong P3D version \" (5.4.9.28482)\" connects ... ?", "", true},
        {"", 5, "", 5, "", "! Simulator name empty?", false},
    };
    // Both settings are global and are changed by each case, so they are saved here and put back
    // after the loop.
    const std::string pathBefore = SIM_INSTALL_PATH.value();
    const int versionBefore = P3D_VERSION.value;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_mainWindow.simConnected = false;
        g_mainWindow.simulatorText.set({});
        SIM_INSTALL_PATH.setValue(c.installPath);
        P3D_VERSION.value = c.p3dVersion;
        // Stands for the message shown while waiting. An accepted simulator must clear it, which
        // is checked below.
        gf_showStatus("Waiting for Prepar3Dv5 ...", false);
        std::string error;
        try {
            lf_open(c.name, c.major, 4, 9, 28482).handle();
        } catch (const UserErrorException& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(g_mainWindow.simConnected, c.connected);
        if (*c.logged) {
            EXPECT_EQ(logCount(c.logged), 1);
        }
        if (!*c.error && c.connected) {
            // Takes the 11 characters of " connected " off the log line, leaving the name and
            // version that the window shows.
            EXPECT_EQ(g_mainWindow.simulatorText.get(), std::string(c.logged, std::strlen(c.logged) - 11));
            EXPECT_EQ(gf_statusLineState().statusText, "");
        }
        // Starts the log afresh. The second and third cases log the same line, and each expects to
        // find it once.
        gf_openLogAt((m_dir / "Log.txt").string());
    }
    SIM_INSTALL_PATH.setValue(pathBefore);
    P3D_VERSION.value = versionBefore;
}

TEST_F(SimRepliesTest, SystemEventsAndNewFilesRestartAfterThirtySeconds)
{
    auto event = [](EventId id, std::uint32_t data = 0) {
        SimRecvEvent e;
        e.eventId = gf_idNumber(id);
        e.data = data;
        return Record(e, SimRecvId::Event);
    };
    SimRecvEventFilename file;
    // The same event id as the plain "Flight loaded" event below. The kind of record decides which
    // of the two texts is logged.
    file.eventId = gf_idNumber(EventId::flightLoaded);
    std::strcpy(file.fileName, "C:\\Users\\pilot\\Documents\\Prepar3D v5 Files\\EGLL.fxml");
    const std::pair<Record, const char*> restarting[] = {
        {event(EventId::positionChanged), "User ac position changed"},
        {event(EventId::flightLoaded), "Flight loaded"},
        {Record(file, SimRecvId::EventFilename), "New file loaded"},
    };
    for (const auto& [record, text] : restarting) {
        SCOPED_TRACE(text);
        // The recorder accepts one request until this flag is cleared, so without the reset the
        // second and third records would count no accepted exit.
        g_exitRequested = false;
        gf_exitCalls().clear();
        record.handle();
        EXPECT_EQ(gf_acceptedExits(g_exitRestart, 30), 1);
        EXPECT_EQ(logCount(std::string("===> ") + text), 1);
    }

    g_exitRequested = false;
    gf_exitCalls().clear();
    // The data of this event is the running state itself, 1 or 0, and it must reach both the
    // link's flag and the window's. Starting or stopping the simulation does not ask for a
    // restart.
    event(EventId::sim, 1).handle();
    EXPECT_TRUE(g_simRunning);
    EXPECT_TRUE(g_mainWindow.simRunning);
    event(EventId::frame).handle(); // a plain event of another id: nothing
    event(EventId::sim, 0).handle();
    EXPECT_FALSE(g_simRunning);
    EXPECT_FALSE(g_mainWindow.simRunning);
    EXPECT_TRUE(gf_exitCalls().empty());
}

} // namespace
} // namespace jvt::test
