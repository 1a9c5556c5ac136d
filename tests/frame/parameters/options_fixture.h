/*
 * Gives option tests a fresh scratch program and known option values, with helpers to write
 * parameters.xml and to read it and the log back. The options and the parameter window outlive a
 * single test, so both are reset before and after it. The helpers use the scratch program and
 * therefore work only between SetUp and TearDown.
 */
#pragma once
// A scratch world for the options: the application-data folder, the program
// folder as current folder, a log to read back, and every option back at its
// default.
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/folders.h"
#include "support/paths.h"
#include "support/scratch_program.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace jvt::test {

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_world = std::make_unique<ScratchProgram>();
        resetAllOptions();
        gf_setParameterWindow(nullptr);
    }

    void TearDown() override
    {
        // The window pointer is dropped first, so that no option refers to a test's window while
        // the scratch world is taken down.
        gf_setParameterWindow(nullptr);
        m_world.reset();
        resetAllOptions();
    }

    std::filesystem::path paramsFile() const { return g_parametersXmlPath; }
    std::filesystem::path programDir() const { return m_world->programDir(); }
    std::filesystem::path appDataRoot() const { return m_world->appDataRoot(); }

    // The body goes inside the root element unchanged, so tests can also store odd or repeated
    // elements.
    void writeParams(const std::string& body)
    {
        writeFile(paramsFile(), "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "</parameters>\n");
    }

    std::string logText() { return m_world->logText(); }

    int countInLog(const std::string& part) { return countOccurrences(logText(), part); }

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
        // A marker instead of an empty string, so that a missing key differs from a stored empty
        // value.
        return "<missing>";
    }

private:
    std::unique_ptr<ScratchProgram> m_world;
};

} // namespace jvt::test
