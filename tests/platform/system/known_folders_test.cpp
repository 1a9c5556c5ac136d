/*
 * Checks where per-user folders are found on this platform, and two facts about the machine: its
 * processor count and its open timer periods. The folder tests steer the lookup through
 * environment variables. Scoped settings live in blocks of their own, so that one case does not
 * reach into the next.
 */
#include "platform/system/known_folders.h"
#include "platform/system/processor_count.h"
#include "platform/system/timer_resolution.h"

#include "scoped_env.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using jvt::test::ScopedEnv;

TEST(KnownFolders, AppDataFolderFollowsItsSettingsInOrder)
{
    {
        // Both variables are set, so the result shows that QORV_APPDATA is asked before
        // XDG_CONFIG_HOME.
        ScopedEnv own("QORV_APPDATA", "/data/own");
        ScopedEnv xdg("XDG_CONFIG_HOME", "/data/xdg");
        EXPECT_EQ(jvt::platform::gf_userAppDataFolder(), fs::path("/data/own"));
    }
    {
        // An empty value counts as not set, and the lookup goes on to XDG_CONFIG_HOME.
        ScopedEnv own("QORV_APPDATA", "");
        ScopedEnv xdg("XDG_CONFIG_HOME", "/data/xdg");
        EXPECT_EQ(jvt::platform::gf_userAppDataFolder(), fs::path("/data/xdg"));
    }
    {
        // A relative XDG_CONFIG_HOME is not a usable setting.
        ScopedEnv own("QORV_APPDATA", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
        ScopedEnv home("HOME", "/home/jürgen");
        EXPECT_EQ(jvt::platform::gf_userAppDataFolder(), fs::path("/home/jürgen/.config"));
    }
    {
        // Without HOME the password data base names the home folder.
        ScopedEnv own("QORV_APPDATA", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        fs::path folder = jvt::platform::gf_userAppDataFolder();
        // A user may have no entry in the password data base; an empty path is accepted as the
        // answer then.
        if (!folder.empty()) {
            EXPECT_EQ(folder.filename(), ".config");
        }
    }
}

TEST(KnownFolders, RuntimeFolderIsPrivate)
{
    {
        jvt::test::TempDir runtime;
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
        EXPECT_EQ(jvt::platform::gf_userRuntimeFolder(), runtime.path());
    }
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    fs::path folder = jvt::platform::gf_userRuntimeFolder();
    ASSERT_EQ(folder, fs::path("/tmp") / ("qorv-" + std::to_string(::getuid())));
    struct stat info {};
    // lstat does not follow links, so a link in place of the folder would fail the directory check
    // below.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 077 covers the group and other bits: mode 0700 gives 0, while 0755 would give 055.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(SystemFacts, ProcessorCountAndTimerPeriods)
{
    EXPECT_GE(jvt::platform::gf_processorCount(), 1);
    int before = jvt::platform::gf_activeTimerResolutionPeriods();
    EXPECT_EQ(jvt::platform::gf_beginTimerResolution(1), 0);
    EXPECT_EQ(jvt::platform::gf_activeTimerResolutionPeriods(), before + 1);
    EXPECT_EQ(jvt::platform::gf_endTimerResolution(1), 0);
    EXPECT_EQ(jvt::platform::gf_endTimerResolution(1), 0); // an unmatched end does not go below zero
    EXPECT_EQ(jvt::platform::gf_activeTimerResolutionPeriods(), 0);
}
