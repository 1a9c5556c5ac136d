#pragma once
// A scratch world for the options: the application-data folder, the program
// folder as current folder, a log to read back, and every option back at its
// default.
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/folders.h"
#include "support/paths.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace jvt::test {

inline void resetAllOptions()
{
    const ParameterLists& lists = gf_parameterLists();
    for (BoolParameter* p : lists.checkBoxes) p->value = p->defaultValue;
    for (IntParameter* p : lists.hiddenInts) p->value = p->defaultValue;
    for (IntEditParameter* p : lists.intEdits) p->value = p->defaultValue;
    for (StringParameter* p : lists.strings) p->setValue(p->defaultValue);
    for (StringEditParameter* p : lists.stringEdits) p->setValue(p->defaultValue);
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_appData = std::make_unique<TempDir>();
        m_program = std::make_unique<TempDir>();
        ::setenv("QORV_APPDATA", m_appData->path().c_str(), 1);
        gf_recomputeFolders();
        std::filesystem::create_directories(g_appDataFolder);
        m_cwd = std::make_unique<ScopedCurrentDir>(m_program->path());
        gf_openLogAt((m_program->path() / "Log.txt").string());
        resetAllOptions();
        gf_setParameterWindow(nullptr);
    }

    void TearDown() override
    {
        gf_setParameterWindow(nullptr);
        gf_closeLog();
        m_cwd.reset();
        resetAllOptions();
    }

    std::filesystem::path paramsFile() const { return g_parametersXmlPath; }
    std::filesystem::path programDir() const { return m_program->path(); }
    std::filesystem::path appDataRoot() const { return m_appData->path(); }

    void writeParams(const std::string& body)
    {
        writeFile(paramsFile(), "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "</parameters>\n");
    }

    std::string logText()
    {
        gf_flushLog();
        return readFile(m_program->path() / "Log.txt");
    }

    int countInLog(const std::string& part)
    {
        const std::string text = logText();
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    // Keys and values of parameters.xml in file order.
    std::vector<std::pair<std::string, std::string>> storedPairs()
    {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file(paramsFile().c_str()));
        std::vector<std::pair<std::string, std::string>> out;
        for (pugi::xml_node n : doc.child("parameters").children("parameter"))
            out.emplace_back(n.attribute("name").value(), n.attribute("value").value());
        return out;
    }

    std::string storedValue(const std::string& key)
    {
        for (auto& [k, v] : storedPairs())
            if (k == key) return v;
        return "<missing>";
    }

private:
    std::unique_ptr<TempDir> m_appData;
    std::unique_ptr<TempDir> m_program;
    std::unique_ptr<ScopedCurrentDir> m_cwd;
};

} // namespace jvt::test
