#pragma once
// A scratch program folder and the traffic stand-in serving a download folder
// under "/download/", with QORV_DOWNLOAD_URL pointing at it.
#include "frame/update/data_packages.h"
#include "platform/system/scoped_env.h"
#include "rt-standin/rt_standin.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace jvt::test {

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin::StandInOptions options;
        options.filesDir = m_site.path();
        m_standIn = std::make_unique<standin::RtStandIn>(standin::Scenario{}, options);
        m_standIn->start();
        m_env.emplace("QORV_DOWNLOAD_URL", baseUrl());
        gf_forgetFailedPackages();
    }
    void TearDown() override { m_standIn->stop(); }

    std::string baseUrl() const { return m_standIn->baseUrl() + "/download/"; }
    // A file of the download site, relative to its folder.
    std::filesystem::path site(const std::string& relative) const
    {
        const std::filesystem::path file = m_site.path() / relative;
        std::filesystem::create_directories(file.parent_path());
        return file;
    }
    const std::filesystem::path& programDir() const { return m_program.programDir(); }
    std::string logText() const { return m_program.logText(); }
    void noDownloadSite() { m_env.emplace("QORV_DOWNLOAD_URL", std::nullopt); }

    TempDir m_site;
    ScratchProgram m_program;
    std::unique_ptr<standin::RtStandIn> m_standIn;
    std::optional<ScopedEnv> m_env;
};

} // namespace jvt::test
