// The catalogue as a whole: list sizes, ranges and control ids.
#include "frame/parameters/catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace jvt::test {
namespace {

// Adding or removing a stored option changes these counts, so they must be updated together with
// the catalogue.
TEST(Catalogue, ListsHoldTheStoredOptions)
{
    const ParameterLists& l = gf_parameterLists();
    EXPECT_EQ(l.checkBoxes.size(), 25u);
    EXPECT_EQ(l.hiddenInts.size(), 5u);
    EXPECT_EQ(l.intEdits.size(), 11u);
    EXPECT_EQ(l.strings.size(), 24u);
    EXPECT_EQ(l.stringEdits.size(), 1u);
    // 20 of the 24 strings are folder keys; the other four are ordinary texts.
    int folders = 0;
    for (auto* p : l.strings) folders += gf_isFolderKey(p->name) ? 1 : 0;
    EXPECT_EQ(folders, 20);

    std::set<std::string> keys;
    for (auto* p : l.checkBoxes) keys.insert(p->name);
    for (auto* p : l.hiddenInts) keys.insert(p->name);
    for (auto* p : l.intEdits) keys.insert(p->name);
    for (auto* p : l.strings) keys.insert(p->name);
    for (auto* p : l.stringEdits) keys.insert(p->name);
    // 25 + 5 + 11 + 24 + 1 = 66. The set merges equal names, so this also proves that no key
    // occurs twice, even across lists.
    EXPECT_EQ(keys.size(), 66u);
    for (const char* notStored : {"ALL_INSTALL_PATH", "parking_percentage", "MAX_FIT_FL", "author"})
        EXPECT_EQ(keys.count(notStored), 0u) << notStored;
}

TEST(Catalogue, DefaultsLieInTheirRanges)
{
    const ParameterLists& l = gf_parameterLists();
    std::vector<const IntParameter*> ints(l.hiddenInts.begin(), l.hiddenInts.end());
    ints.insert(ints.end(), l.intEdits.begin(), l.intEdits.end());
    // parking_percentage is in none of the lists, so it is added by hand. MAX_FIT_FL holds a float
    // and is checked separately below.
    ints.push_back(&parking_percentage);
    for (const IntParameter* p : ints) {
        EXPECT_LE(p->minValue, p->defaultValue) << p->name;
        EXPECT_LE(p->defaultValue, p->maxValue) << p->name;
    }
    EXPECT_LE(MAX_FIT_FL.minValue, MAX_FIT_FL.defaultValue);
    EXPECT_LE(MAX_FIT_FL.defaultValue, MAX_FIT_FL.maxValue);
    // The two defaults are tied together: changing the one of MAX_FIT requires changing this one
    // too.
    EXPECT_FLOAT_EQ(MAX_FIT_FL.defaultValue, MAX_FIT.defaultValue * 0.5f + 0.5f);
}

TEST(Catalogue, ControlIdsAreUnique)
{
    const ParameterLists& l = gf_parameterLists();
    std::vector<const WindowControl*> controls(l.checkBoxes.begin(), l.checkBoxes.end());
    controls.insert(controls.end(), l.intEdits.begin(), l.intEdits.end());
    controls.insert(controls.end(), l.stringEdits.begin(), l.stringEdits.end());
    // Controls outside the stored lists share the same id space and must be added here to be
    // covered.
    for (const WindowControl* c : std::initializer_list<const WindowControl*>{
             &parking_percentage, &MAX_FIT_FL, &DESTINATION, &ALL_INSTALL_PATH, &g_flushStaticButton,
             &g_unblockButton, &g_rereadButton})
        controls.push_back(c);
    std::set<int> ids;
    for (const WindowControl* c : controls) ids.insert(c->controlId);
    // A repeated id would make the set smaller than the list.
    EXPECT_EQ(ids.size(), controls.size());
}

} // namespace
} // namespace jvt::test
