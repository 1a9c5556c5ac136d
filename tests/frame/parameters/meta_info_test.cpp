// The meta block of the program's data files.
#include "options_fixture.h"

#include "frame/parameters/meta_info.h"
#include "frame/util/version.h"

namespace jvt::test {
namespace {

using MetaInfoTest = OptionsTest;

// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
// function that returns one.
pugi::xml_document parse(const std::string& text)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str()));
    return doc;
}

TEST_F(MetaInfoTest, WrittenBlockPassesTheCheck)
{
    pugi::xml_document doc;
    ASSERT_TRUE(gf_writeMetaInfo(doc));
    // Added after the meta block, so that the block remains the first child, as the check on the
    // reloaded file expects.
    doc.append_child("liveries");
    const std::string file = (programDir() / "out.xml").string();
    ASSERT_TRUE(doc.save_file(file.c_str()));

    pugi::xml_document back;
    ASSERT_TRUE(back.load_file(file.c_str()));
    pugi::xml_node meta = back.first_child();
    EXPECT_STREQ(meta.name(), "meta");
    std::vector<std::string> names;
    for (pugi::xml_node info : meta.children("info")) names.emplace_back(info.attribute("name").value());
    // The writer's order is fixed here, though the check accepts the entries in another order.
    EXPECT_EQ(names, (std::vector<std::string>{"author", "version", "date", "copyright"}));

    EXPECT_TRUE(gf_checkMetaInfo(back));
    // The check has stored what it read in these parameters, so it must run first. The local node
    // named meta does not hide the namespace, since a name before :: is looked up among namespaces
    // and types only.
    EXPECT_EQ(meta::author.value(), "QORV_P3D");
    EXPECT_EQ(meta::version.value(), g_programVersion.toString());
    EXPECT_FALSE(meta::date.value().empty());
    EXPECT_EQ(countInLog("meta data incorrect?"), 0);
}

TEST_F(MetaInfoTest, BlocksThatPassOrFail)
{
    struct Case { const char* what; const char* xml; bool passes; };
    const Case cases[] = {
        {"another order, old values",
         R"(<meta><info name="version" value="1.0.0"/><info name="date" value=""/><info name="author" value="x"/></meta>)",
         true},
        {"no date",
         R"(<meta><info name="author" value="QORV_P3D"/><info name="version" value="1.0.0"/></meta><stands/>)",
         false},
        {"nested meta", R"(<file><meta><info name="author" value="a"/><info name="date" value="d"/><info name="version" value="v"/></meta></file>)",
         false},
        {"no block", R"(<stands/>)", false},
    };
    for (const Case& c : cases) {
        // The log grows over the loop, so only the difference counts: one warning for a failed
        // block and none for a passed one.
        const int before = countInLog("===> meta data incorrect?");
        EXPECT_EQ(gf_checkMetaInfo(parse(c.xml)), c.passes) << c.what;
        EXPECT_EQ(countInLog("===> meta data incorrect?") - before, c.passes ? 0 : 1) << c.what;
    }
}

// Entries are searched across both blocks: the first author wins, and the version missing from the
// first block comes from the second.
TEST_F(MetaInfoTest, FirstBlockInDocumentOrderIsRead)
{
    const auto doc = parse(R"(<meta><info name="author" value="first"/><info name="date" value="d"/></meta>)"
                           R"(<meta><info name="author" value="second"/><info name="version" value="v2"/></meta>)");
    EXPECT_TRUE(gf_checkMetaInfo(doc));
    EXPECT_EQ(meta::author.value(), "first");
    EXPECT_EQ(meta::version.value(), "v2");
}

} // namespace
} // namespace jvt::test
