/*
 * Checks the geometry on a sphere, the headings along a Curve, and the small helpers for angles,
 * texts and random values. Distances come in nautical miles, while destination points take a
 * heading in radians and a length in feet. The city pairs tie gf_distanceNm to values worked out
 * apart; the destination, kept-sine and lower-bound tests then use gf_distanceNm as their measure,
 * so an error there spreads to them.
 */
#include "frame/util/geodesy.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <numbers>
#include <set>
#include <thread>

#include <gtest/gtest.h>

using jvt::LatLon;

namespace {

constexpr double pi = std::numbers::pi;

struct CityPair {
    const char* name;
    LatLon a, b;
    double nm;   // spherical central angle (atan2 form) times 10800 / pi, worked out apart from the code
};

} // namespace

TEST(Geodesy, DistanceOfKnownCityPairs)
{
    const LatLon egll{51.4700, -0.4543}, kjfk{40.6413, -73.7781}, lfpg{49.0097, 2.5479}, rjtt{35.5494, 139.7798},
        yssy{-33.9399, 151.1753}, sbgr{-23.4356, -46.4731}, faor{-26.1392, 28.2460}, klax{33.9416, -118.4085},
        nzaa{-37.0082, 174.7850}, phnl{21.3187, -157.9225}, eham{52.3105, 4.7683}, wsss{1.3644, 103.9915};
    const CityPair cases[] = {
        {"EGLL-KJFK", egll, kjfk, 2989.351125}, {"EGLL-LFPG", egll, lfpg, 187.219854},
        {"RJTT-YSSY", rjtt, yssy, 4218.070544}, {"SBGR-FAOR", sbgr, faor, 4014.154612},
        {"KLAX-NZAA", klax, nzaa, 5658.677854}, {"PHNL-WSSS", phnl, wsss, 5821.632263},
        {"EHAM-LFPG", eham, lfpg, 215.276692},  {"KJFK-KLAX", kjfk, klax, 2144.523848},
        {"equator one degree", {0, 0}, {0, 1}, 60.0}, {"meridian one degree", {10, 20}, {11, 20}, 60.0},
        {"same point", egll, egll, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(jvt::gf_distanceNm(c.a, c.b), c.nm, 0.01);
        // The way back must give the same length.
        EXPECT_NEAR(jvt::gf_distanceNm(c.b, c.a), c.nm, 0.01);
    }
}

TEST(Geodesy, DistanceOfAntipodesIsHalfTheGreatCircle)
{
    // Rounding puts the haversine term a hair above 1 here; the distance must not become NaN.
    const double half = 180.0 * 60.0;
    // The pairs run along the equator, across it at a slant, and from pole to pole; each is 180
    // degrees of 60 miles, so 10800.
    for (const auto& [a, b] : {std::pair{LatLon{0, 0}, LatLon{0, 180}}, std::pair{LatLon{45, 10}, LatLon{-45, -170}},
                               std::pair{LatLon{90, 0}, LatLon{-90, 0}}}) {
        const double d = jvt::gf_distanceNm(a, b);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_NEAR(d, half, 0.01);
    }
}

TEST(Geodesy, DestinationPoint)
{
    // 60 nautical miles are 111120 m or about 364567 ft, which is one degree along the equator.
    const double sixtyNmFt = 60.0 * 1852.0 / 0.3048;
    LatLon out;
    LatLon& ret = jvt::gf_destinationPoint(out, {0, 0}, pi / 2, sixtyNmFt);
    // The result is the caller's own object, so the call can be used directly inside an
    // expression.
    EXPECT_EQ(&ret, &out);
    EXPECT_NEAR(out.latitude, 0.0, 1e-4);
    EXPECT_NEAR(out.longitude, 1.0, 1e-4);

    jvt::gf_destinationPoint(out, {0, 179.9}, pi / 2, sixtyNmFt);
    EXPECT_LT(out.longitude, 0.0);
    // 179.9 plus one degree is 180.9, which has to wrap to -179.1.
    EXPECT_NEAR(out.longitude, -179.1, 1e-4);

    // Going and measuring agree (same sphere).
    const LatLon from{51.47, -0.4543};
    jvt::gf_destinationPoint(out, from, 1.0, 250.0 * 1852.0 / 0.3048);
    EXPECT_NEAR(jvt::gf_distanceNm(from, out), 250.0, 1e-3);
    jvt::gf_destinationPoint(out, from, 0.0, 0.0);
    EXPECT_NEAR(out.latitude, from.latitude, 1e-12);
    EXPECT_NEAR(out.longitude, from.longitude, 1e-12);
}

TEST(Geodesy, CurvePoints)
{
    // The curve leaves its origin towards P1 and ends in P2 coming from P1, while t runs from t0
    // to t1. P1 and P2 are offsets east and north of the origin, not coordinates.
    jvt::Curve c;
    c.originLatitude = 50.0;
    c.originLongitude = 8.0;
    c.t0 = 10.0;
    c.t1 = 20.0;
    c.p1East = 100.0;   // control point due east
    c.p1North = 0.0;
    c.p2East = 100.0;
    c.p2North = 100.0;

    LatLon p;
    double heading = -1;
    ASSERT_TRUE(c.pointAt(p, heading, 10.0));
    EXPECT_DOUBLE_EQ(p.latitude, 50.0);
    EXPECT_DOUBLE_EQ(p.longitude, 8.0);
    EXPECT_NEAR(heading, pi / 2, 1e-12);   // towards P1

    ASSERT_TRUE(c.pointAt(p, heading, 20.0));
    EXPECT_NEAR(p.latitude, 50.0 + 100.0 / 111132.95, 1e-12);
    // Degrees of longitude shrink with the cosine of the latitude: at 50 degrees, 100 east is
    // about 0.0014 degrees, while 100 north is about 0.0009.
    EXPECT_NEAR(p.longitude, 8.0 + 100.0 / (111132.95 * std::cos(50.0 * pi / 180)), 1e-12);
    EXPECT_NEAR(heading, 0.0, 1e-12);      // arriving northbound

    c.p1East = -100.0;                     // westward start: heading wraps into 0..2pi
    ASSERT_TRUE(c.pointAt(p, heading, 10.0));
    // Due west would be -pi/2 as a plain arc tangent; a full turn is added to make it 3 pi/2.
    EXPECT_NEAR(heading, 3 * pi / 2, 1e-12);

    // Outside the range, unusable curves: false with the outputs untouched.
    const LatLon marker{1, 2};
    struct Bad {
        const char* name;
        jvt::Curve curve;
        double t;
    };
    jvt::Curve nanP1 = c, nanP2 = c, flat = c;
    nanP1.p1North = std::nan("");
    nanP2.p2East = std::nan("");
    // With t at 10 this case lies within t0 and t1, so the range test alone would let it through
    // to a division by a zero span.
    flat.t1 = flat.t0;
    for (const Bad& b : {Bad{"before t0", c, 9.99}, Bad{"after t1", c, 20.01}, Bad{"P1 not a number", nanP1, 15},
                         Bad{"P2 not a number", nanP2, 15}, Bad{"t0 == t1", flat, 10}}) {
        SCOPED_TRACE(b.name);
        p = marker;
        // 7 is above 2 pi, so it can't be mistaken for a heading that was computed.
        heading = 7;
        EXPECT_FALSE(b.curve.pointAt(p, heading, b.t));
        EXPECT_EQ(p.latitude, 1);
        EXPECT_EQ(p.longitude, 2);
        EXPECT_EQ(heading, 7);
    }
}

TEST(Geodesy, PositionTextAndKnownPosition)
{
    EXPECT_EQ(jvt::gf_latLonText({51.4700001, -0.45}), "51.470000,-0.450000");
    // Unknown is a small box beside 0,0 that reaches only north and east: latitude 0.0009 with
    // longitude 0.05 is still inside, while 0.00091, 0.0501 or a slightly negative value already
    // counts as known.
    const std::pair<LatLon, bool> cases[] = {
        {{0, 0}, false}, {{0.0009, 0.05}, false}, {{0.0005, 0.01}, false}, {{0.00091, 0}, true},
        {{-0.0001, 0}, true}, {{0, 0.0501}, true}, {{0, -0.01}, true}, {{51.47, -0.45}, true},
    };
    for (const auto& [p, known] : cases)
        EXPECT_EQ(jvt::gf_isPositionKnown(p), known) << p.latitude << "," << p.longitude;
}

TEST(Geodesy, AngleDiffTakesTheShorterTurn)
{
    // The plain difference 6.1 is more than half a turn, so a full turn is taken off, which leaves
    // about -0.1832. The sign tells the way to turn from the first angle to the second.
    EXPECT_NEAR(jvt::gf_angleDiff(0.1, 6.2), 6.1 - 2 * pi, 1e-12);
    EXPECT_NEAR(jvt::gf_angleDiff(0.1, 6.2), -0.1832, 1e-4);
    EXPECT_NEAR(jvt::gf_angleDiff(6.2, 0.1), 0.1832, 1e-4);
    EXPECT_NEAR(jvt::gf_angleDiff(1.0, 2.0), 1.0, 1e-12);
    EXPECT_NEAR(jvt::gf_angleDiff(2.0, 1.0), -1.0, 1e-12);
    EXPECT_EQ(jvt::gf_angleDiff(3.0, 3.0), 0.0);
    EXPECT_DOUBLE_EQ(jvt::gf_angleDiff(0.0, pi), pi);     // a half turn keeps the sign of b - a
    EXPECT_DOUBLE_EQ(jvt::gf_angleDiff(pi, 0.0), -pi);
}

TEST(Geodesy, RandomVariationGivesOnlyTheEndPoints)
{
    std::set<double> seen;
    for (int i = 0; i < 200; ++i) {
        const double v = jvt::gf_randomVariation(100, 10);
        EXPECT_TRUE(v == 90.0 || v == 110.0) << v;
        seen.insert(v);
        // A variation of zero or below gives the base value back unchanged.
        EXPECT_EQ(jvt::gf_randomVariation(100, 0), 100.0);
        EXPECT_EQ(jvt::gf_randomVariation(100, -5), 100.0);
    }
    // With 200 draws, both end points should turn up unless the choice is stuck on one side.
    EXPECT_EQ(seen.size(), 2u);

    // Each thread has its own generator.
    std::mt19937* other = nullptr;
    // The thread is joined before the comparison, so the pointer is set by then. It is only
    // compared and never followed, as that generator may have ended with its thread.
    std::thread([&] { other = &jvt::gf_threadRandom(); }).join();
    EXPECT_NE(other, &jvt::gf_threadRandom());
}

TEST(Geodesy, NumberText)
{
    // Whole values get no decimals and others get one. The value decides this and not the rounded
    // text, so 0.04 gives "0.0" while 0 gives "0".
    const std::pair<float, const char*> cases[] = {
        {3.0f, "3"}, {2.5f, "2.5"}, {0.04f, "0.0"}, {0.0f, "0"}, {-4.0f, "-4"}, {12.36f, "12.4"},
        {INFINITY, "INF"}, {NAN, "NAN"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(jvt::gf_numberText(x), text) << x;
}

namespace {

// Compares more strictly than ==, which takes -0 and 0 for equal. memcpy is the permitted way to
// read the bytes of a double as an integer.
std::uint64_t lf_bits(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

} // namespace

// The measures from places with their sines kept give the bare measures bit
// for bit (the motion relies on it: a kept sine changes no move), and a kept
// place is worked out again for another latitude, -0 against 0 included.
TEST(Geodesy, KeptSinesGiveTheSameMeasuresBitForBit)
{
    // Chosen for the hard spots: two places a hair apart, both signs of zero, near the poles, and
    // either side of the 180 degree line.
    const LatLon places[] = {{47.458, 8.548}, {47.458001, 8.548002}, {0.0, 0.0}, {-0.0, 179.9999},
                             {89.9999, -10}, {-89.9999, 170}, {-33.9, 151.2}, {12.5, -179.9999}};
    for (const LatLon& a : places)
        for (const LatLon& b : places) {
            // The memo starts with the first place, so that place as b can use the kept sine,
            // while the others must replace it, even 47.458001 against 47.458.
            jvt::TrigPlace memo = jvt::gf_trigPlace(places[0]);
            const jvt::TrigPlace ta = jvt::gf_trigPlace(a);
            const jvt::TrigPlace& tb = jvt::gf_trigPlaceKept(memo, b);
            EXPECT_EQ(lf_bits(tb.sinPhi), lf_bits(std::sin(b.latitude * jvt::g_degToRad)));
            EXPECT_EQ(lf_bits(jvt::gf_trigDistanceNm(ta, tb)), lf_bits(jvt::gf_distanceNm(a, b)))
                << a.latitude << "," << a.longitude << " to " << b.latitude << "," << b.longitude;
        }
}

// The bound that spares the haversine never says "at least" for a shorter way.
TEST(Geodesy, SurelyAtLeastNeverHoldsForAShorterWay)
{
    std::mt19937 random(7);
    // A step of 2e-6 degrees is about 0.22 m at most in latitude, so the ways fall on both sides
    // of the 0.05 m asked about. Latitudes end at 89 so that no step passes a pole.
    std::uniform_real_distribution<double> latitude(-89.0, 89.0), longitude(-180.0, 180.0), step(-2e-6, 2e-6);
    int sure = 0;
    for (int i = 0; i < 200000; ++i) {
        const LatLon a{latitude(random), longitude(random)};
        const LatLon b{a.latitude + step(random), a.longitude + step(random)};
        const double metres = 0.05;
        // Only a yes is a promise. A no may also come for a longer way, so it is not checked.
        if (jvt::gf_surelyAtLeastMetres(jvt::gf_trigPlace(a), jvt::gf_trigPlace(b), metres)) {
            ++sure;
            EXPECT_GE(jvt::gf_distanceNm(a, b) * jvt::g_metresPerNm, metres);
        }
    }
    // Without this, a bound that said no every time would pass the loop.
    EXPECT_GT(sure, 1000);   // it spares the haversine for most steps
}
