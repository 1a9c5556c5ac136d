/*
 * Checks how the simulator version is taken from an install path: a "v5" or "v6" in either letter
 * case decides, with v5 winning when both occur, and a path with neither, or an empty one, gives
 * the option's number.
 */
#include "frame/util/sim_version.h"

#include <gtest/gtest.h>

TEST(SimVersion, FromTheInstallFolderNameElseTheOption)
{
    struct Case {
        const char* path;
        int option;
        const char* expected;
    };
    const Case cases[] = {
        {"D:\\P3D V6\\", 5, "6"},
        {"E:\\Sims\\Prepar3D", 5, "5"},
        {"E:\\Sims\\Prepar3D", 6, "6"},
        {"C:\\v5 and v6", 6, "5"},                                          // both: v5 is looked for first
        {"C:\\V6 then v5", 6, "5"},
        {"C:\\Program Files\\Lockheed Martin\\Prepar3D v6\\", 5, "6"},
        {"C:\\Prepar3D v 5", 6, "6"},                                       // no "v5" in it
        {"", 6, "6"},
    };
    for (const Case& c : cases) EXPECT_EQ(jvt::gf_simVersionFromPath(c.path, c.option), c.expected) << c.path;
}
