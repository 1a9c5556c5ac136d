/*
 * Fills the three fix containers from an XML file, checking every entry before it goes in. Type
 * fixes need a valid correct code; operator fixes must not be airline codes in use. The type and
 * airline data must therefore be loaded first, and a second read adds to what is there unless
 * gf_clearFixes runs before it.
 */
#include "liveries/fixes.h"

#include "frame/log/exceptions.h"
#include "frame/log/log.h"
#include "frame/util/xml_helpers.h"
#include "liveries/type_lookups.h"

#include <fmt/format.h>
#include <pugixml.hpp>

namespace jvt {

std::unordered_map<std::string, std::string> g_modelFixes;
std::set<std::string> g_pvtFixes;
std::set<std::string> g_govFixes;

namespace {

void lf_readOperatorFixes(const pugi::xml_document& doc, const char* section, const char* kind,
                          std::set<std::string>& fixes)
{
    for (pugi::xml_node fix : doc.child(section).children("fix")) {
        const std::string wrong = gf_attrString(fix, "wrong");
        // The livery scan looks in these sets before its airline check, so a real airline's code
        // in them would turn its liveries into PVT.
        if (gf_isIcaoAirline(wrong)) {
            gf_logPrefixed(fmt::format("{} fix {} is an ICAO airline code? ", kind, wrong));
            continue;
        }
        if (!fixes.insert(wrong).second) gf_logPrefixed(fmt::format("wrong: {}, already exists, skipped", wrong));
    }
}

} // namespace

void gf_readFixesFile(const std::filesystem::path& file)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str()))
        throw UserErrorException(3, file.string() + " (or sections of it) not found?");
    for (pugi::xml_node fix : doc.child("fixes").children("fix")) {
        const std::string wrong = gf_attrString(fix, "wrong");
        const std::string correct = gf_attrString(fix, "correct");
        if (!gf_isValidType(correct)) {
            gf_logPrefixed(fmt::format("wrong fix {}->{}, the latter is not a valid model", wrong, correct));
            continue;
        }
        // emplace keeps the first entry: after B747->B744, another line for B747 changes nothing
        // and is logged.
        if (!g_modelFixes.emplace(wrong, correct).second)
            gf_logPrefixed(fmt::format("wrong part of fix: {}, already exists, skipped", wrong));
    }
    lf_readOperatorFixes(doc, "PVT_fixes", "PVT", g_pvtFixes);
    lf_readOperatorFixes(doc, "GOV_fixes", "GOV", g_govFixes);
    gf_logLine(fmt::format("\"{}\" read", file.string()));
}

void gf_readFixes()
{
    gf_readFixesFile(g_fixesFile);
}

void gf_clearFixes()
{
    g_modelFixes.clear();
    g_pvtFixes.clear();
    g_govFixes.clear();
}

} // namespace jvt
