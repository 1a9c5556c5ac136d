/*
 * Checks reading typed attributes from XML nodes and saving a document to disk. The reading tests
 * parse small literal documents and compare each value with the default given for a missing or
 * unreadable one. The saving test works in a temporary folder with its own log, first with a
 * target that can be written and then with two that cannot, and looks at the files left behind as
 * well as the log lines.
 */
#include "frame/util/xml_helpers.h"

#include "frame/log/log.h"
#include "support/paths.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// The parse result is dropped, so a malformed text shows up only as missing nodes in the returned
// document.
pugi::xml_document lf_parse(const char* text)
{
    pugi::xml_document doc;
    doc.load_string(text);
    return doc;
}

} // namespace

TEST(XmlHelpers, TypedAttributesWithDefaults)
{
    const auto doc = lf_parse(R"(<r s="text" d="2.5e1xyz" i="42" neg="-7" hex="0x10" junk="abc" empty="" )"
                              R"(b1="yes" b2="True" b3="1" b4="0" b5="false" b6="no" b7="t"/>)");
    const pugi::xml_node r = doc.child("r");
    EXPECT_EQ(jvt::gf_attrString(r, "s"), "text");
    EXPECT_EQ(jvt::gf_attrString(r, "missing"), "");
    EXPECT_DOUBLE_EQ(jvt::gf_attrDouble(r, "d"), 25.0);   // trailing characters ignored
    EXPECT_DOUBLE_EQ(jvt::gf_attrDouble(r, "junk"), 0.0);
    EXPECT_DOUBLE_EQ(jvt::gf_attrDouble(r, "missing"), 0.0);
    EXPECT_EQ(jvt::gf_attrInt(r, "i"), 42);
    EXPECT_EQ(jvt::gf_attrInt(r, "neg"), -7);
    // A 0x prefix switches to base 16, so 0x10 reads as 16.
    EXPECT_EQ(jvt::gf_attrInt(r, "hex"), 16);
    EXPECT_EQ(jvt::gf_attrInt(r, "empty"), 0);
    EXPECT_EQ(jvt::gf_attrInt(r, "missing"), 0);
    // A single t is enough for true, in the same way as yes, True and 1.
    for (const char* name : {"b1", "b2", "b3", "b7"}) EXPECT_TRUE(jvt::gf_attrBool(r, name)) << name;
    for (const char* name : {"b4", "b5", "b6", "empty", "missing"}) EXPECT_FALSE(jvt::gf_attrBool(r, name)) << name;
}

TEST(XmlHelpers, MalformedOrEmptyDocumentsGiveDefaults)
{
    for (const char* text : {"", "<r a=\"1\"", "<<>>", "\xEF\xBB\xBF", "<r><y a='1'"}) {
        pugi::xml_document doc;
        EXPECT_FALSE(doc.load_string(text)) << text;
        // In pugixml, asking a null node for a child gives another null node, so the chain works
        // even when r is absent.
        const pugi::xml_node node = doc.child("r").child("x");   // may well be a null node
        EXPECT_EQ(jvt::gf_attrString(node, "a"), "");
        EXPECT_EQ(jvt::gf_attrDouble(node, "a"), 0.0);
        EXPECT_EQ(jvt::gf_attrInt(node, "a"), 0);
        EXPECT_FALSE(jvt::gf_attrBool(node, "a"));
    }
    EXPECT_EQ(jvt::gf_attrString(pugi::xml_node(), ""), "");
}

TEST(XmlHelpers, SaveLogsAndNeverLeavesAHalfFile)
{
    jvt::test::TempDir dir;
    jvt::gf_openLogAt((dir / "Log.txt").string());

    pugi::xml_document doc;
    doc.append_child("parameters").append_child("parameter").append_attribute("name") = "A";
    const auto file = dir / "parameters.xml";
    ASSERT_TRUE(jvt::gf_saveXml(doc, file));
    EXPECT_EQ(jvt::test::readFile(file),
              "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"A\" />\n</parameters>\n");
    // After a successful save no temporary file may stay beside the target.
    EXPECT_FALSE(std::filesystem::exists(dir / "parameters.xml.tmp"));

    // A target that cannot be replaced (a folder) keeps what was there.
    std::filesystem::create_directories(dir / "busy.xml" / "inside");
    // The target is a folder with something in it, so putting a file in its place has to fail.
    EXPECT_FALSE(jvt::gf_saveXml(doc, dir / "busy.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "busy.xml" / "inside"));
    EXPECT_FALSE(std::filesystem::exists(dir / "busy.xml.tmp"));
    // A missing folder.
    EXPECT_FALSE(jvt::gf_saveXml(doc, dir / "no-such-folder" / "x.xml"));

    // The log is closed before it is read back, so that its last lines are in the file.
    jvt::gf_closeLog();
    const std::string log = jvt::test::readFile(dir / "Log.txt");
    EXPECT_NE(log.find("\"" + file.string() + "\" saved\n"), std::string::npos) << log;
    EXPECT_NE(log.find("could not save to \"" + (dir / "busy.xml").string() + "\"\n"), std::string::npos) << log;
    EXPECT_NE(log.find("could not save to \"" + (dir / "no-such-folder" / "x.xml").string() + "\""),
              std::string::npos);
}
