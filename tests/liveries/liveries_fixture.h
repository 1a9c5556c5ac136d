#pragma once
// A scratch program folder with an open log, every option at its default and
// the scan state empty, for the livery scan's tests.
#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "liveries/livery_data.h"
#include "liveries/livery_indexes.h"
#include "liveries/similar_models.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jvt::test {

// The code of the UserErrorException that f throws; 0 when it throws none.
inline int userErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const UserErrorException& e) {
        return std::stoi(e.what());
    }
    return 0;
}

class LiveriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_world = std::make_unique<ScratchProgram>();
        resetAllOptions();
        g_liveries.clear();
        gf_resetScanState();
        gf_clearLiveryIndexes();
        gf_clearSimilarModels();
        std::filesystem::create_directories("output/info");
    }

    void TearDown() override
    {
        g_liveries.clear();
        gf_resetScanState();
        gf_clearLiveryIndexes();
        gf_clearSimilarModels();
        m_world.reset();
        resetAllOptions();
    }

    std::filesystem::path programDir() const { return m_world->programDir(); }
    std::filesystem::path appDataRoot() const { return m_world->appDataRoot(); }
    std::string logText() { return m_world->logText(); }

    int countInLog(const std::string& part) { return countOccurrences(logText(), part); }

    // Log lines (CR LF dropped) written since the log was opened, banner excluded.
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        std::string text = logText();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }

private:
    std::unique_ptr<ScratchProgram> m_world;
};

} // namespace jvt::test
