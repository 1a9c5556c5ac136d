// The auto range over user situations, the range setter and folder clearing.
#include "options_fixture.h"

#include "frame/log/exceptions.h"
#include "frame/parameters/folder_clearing.h"
#include "frame/parameters/traffic_range.h"
#include "frame/util/geodesy.h"
#include "platform/ui/headless_backend.h"

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

const LatLon airport{50.0, 8.0};

// The user d nm due north of the park airport (one nm is one minute of arc).
LatLon north(double d)
{
    return LatLon{airport.latitude + d / 60.0, airport.longitude};
}

// The two limits use different units: 400 is in hundreds of feet and means 40000 ft, while 18000
// is in plain feet. With withAirport false, parkAirport stays unset and no distance can be taken.
AutoRangeInputs situation(bool onGround, double altitudeFt, double distanceNm, bool withAirport = true)
{
    AutoRangeInputs in;
    in.onGround = onGround;
    in.altitudeFt = altitudeFt;
    in.user = north(distanceNm);
    if (withAirport) in.parkAirport = airport;
    in.aboveHeightHundredsFt = 400;
    in.airportHeightFt = 18000;
    return in;
}

TEST(AutoRange, RangeForUserSituations)
{
    struct Case { const char* what; AutoRangeInputs in; int range; };
    // On approach the expected range is the distance plus 3 nm, rounded: 7.4 gives 10, 20.49 gives
    // 23 and 12 gives 15. The value 20.5001 lies just past the half, so a tiny error in the
    // computed distance cannot tip it. Both height limits are exclusive: 18000 ft still uses the
    // distance, 18001 ft gives 40, 40000 ft stays at 40 and 40001 ft gives 100.
    const Case cases[] = {
        {"on the ground near the park airport", situation(true, 350, 3), 10},
        {"on the ground far away", situation(true, 350, 80), 10},
        {"approach 6.9 nm", situation(false, 3000, 6.9), 10},
        {"approach 7.0 nm", situation(false, 3000, 7.0), 10},
        {"approach 7.4 nm", situation(false, 3000, 7.4), 10},
        {"approach 20.5 nm (half rounds up)", situation(false, 3000, 20.5001), 24},
        {"approach 20.49 nm", situation(false, 3000, 20.49), 23},
        {"approach 36.9 nm", situation(false, 3000, 36.9), 40},
        {"approach 37 nm", situation(false, 3000, 37), 40},
        {"exactly AIRPORT_HEIGHT: distance rule", situation(false, 18000, 12), 15},
        {"climb above AIRPORT_HEIGHT", situation(false, 18001, 3), 40},
        {"at AUTO_RANGE_ABOVE_HEIGHT", situation(false, 40000, 3), 40},
        {"cruise above AUTO_RANGE_ABOVE_HEIGHT", situation(false, 40001, 3), 100},
        {"no park airport", situation(false, 3000, 3, false), 40},
    };
    for (const Case& c : cases) EXPECT_EQ(gf_chooseAutoRange(c.in), c.range) << c.what;

    // 180 means 18000 ft, so 18500 ft lies above both limits. The upper rule must win with 100,
    // not the 40 of the airport height rule.
    AutoRangeInputs lowCeiling = situation(false, 18500, 3);
    lowCeiling.aboveHeightHundredsFt = 180;
    EXPECT_EQ(gf_chooseAutoRange(lowCeiling), 100);
}

int g_changes = 0;
void countChange() { ++g_changes; }

class AutoRangeApply : public OptionsTest {};

TEST_F(AutoRangeApply, SetsTheThreeValuesAndTellsOnlyChanges)
{
    platform::ui::HeadlessWindow window;
    // The edit field has to be created in onCreate, because the checks below read the range back
    // from that control's text.
    struct NoPaint : platform::ui::WindowHandler {
        void onCreate(platform::ui::Window& w) override { LATERAL_RANGE.createEdit(w, 0, 40); }
        void onPaint(platform::ui::Window&, platform::ui::Painter&) override {}
    } handler;
    ASSERT_TRUE(window.create(platform::ui::WindowSpec{"t"}, handler));

    g_changes = 0;
    AUTO_RANGE.value = true;
    gf_applyAutoRange(situation(true, 300, 3), countChange);
    EXPECT_EQ(LATERAL_RANGE.value, 10);
    EXPECT_EQ(g_trafficRangeNm.load(), 10.0);
    // The range in metres is the range in nm times 1852 plus 10000: 10 nm gives 28520, 40 nm gives
    // 84080 and 100 nm gives 195200.
    EXPECT_EQ(g_trafficRangeMetres.load(), 28520);
    EXPECT_TRUE(g_autoRangeTenNm.load());
    EXPECT_EQ(g_changes, 1);
    EXPECT_EQ(window.text(LATERAL_RANGE.controlId), "10");

    // A marker text shows whether the control is written again. 5 nm plus 3 is 8, which is raised
    // to 10, so the range does not change and neither the callback nor the control may be touched.
    window.setText(LATERAL_RANGE.controlId, "untouched");
    gf_applyAutoRange(situation(false, 3000, 5), countChange);   // still 10
    EXPECT_EQ(g_changes, 1);
    EXPECT_EQ(window.text(LATERAL_RANGE.controlId), "untouched");

    gf_applyAutoRange(situation(false, 20000, 5), countChange);
    EXPECT_EQ(g_trafficRangeMetres.load(), 84080);
    EXPECT_FALSE(g_autoRangeTenNm.load());
    gf_applyAutoRange(situation(false, 41000, 5), countChange);
    EXPECT_EQ(g_trafficRangeMetres.load(), 195200);
    // One call for each of the changes to 10, 40 and 100; the repeated 10 added none.
    EXPECT_EQ(g_changes, 3);

    // With the option off, a situation on the ground, which would otherwise give 10 nm, must not
    // raise the ten-mile flag. No callback is needed for this call.
    AUTO_RANGE.value = false;
    gf_applyAutoRange(situation(true, 300, 3), nullptr);
    EXPECT_FALSE(g_autoRangeTenNm.load());
    // never saved
    EXPECT_FALSE(fs::exists(paramsFile()));
}

TEST_F(AutoRangeApply, SetTrafficRangeKeepsTheCopiesInStep)
{
    gf_setTrafficRange(25);
    EXPECT_EQ(LATERAL_RANGE.value, 25);
    EXPECT_EQ(g_trafficRangeNm.load(), 25.0);
    EXPECT_EQ(g_trafficRangeMetres.load(), 25 * 1852 + 10000);
    // a stand file with a range out of bounds cannot split the copies
    gf_setTrafficRange(500);
    // 500 is clamped to the maximum of 100 before the copies are made, so nm and metres follow the
    // clamped value.
    EXPECT_EQ(LATERAL_RANGE.value, 100);
    EXPECT_EQ(g_trafficRangeNm.load(), 100.0);
    EXPECT_EQ(g_trafficRangeMetres.load(), 195200);
}

TEST_F(AutoRangeApply, ClearFolderFiles)
{
    const fs::path folder = programDir() / "generated";
    gf_clearFolderFiles(folder);   // missing: nothing happens

    writeFile(folder / "a.xml", "a");
    writeFile(folder / "b.xml", "b");
    // An empty sub-folder is removed along with the files, while the folder itself stays.
    fs::create_directories(folder / "empty");
    gf_clearFolderFiles(folder);
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    writeFile(folder / "sub" / "c.xml", "c");
    try {
        gf_clearFolderFiles(folder);
        FAIL() << "a non-empty sub-folder must stop the clearing";
    } catch (const UserErrorException& e) {
        // rfind with position 0 tests for a prefix, so only the error code 5 is fixed here and the
        // rest of the text may vary.
        EXPECT_EQ(std::string(e.what()).rfind("5: ", 0), 0u) << e.what();
    }
}

} // namespace
} // namespace jvt::test
