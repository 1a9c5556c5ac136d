/*
 * Checks a request's path and form body and turns them into a CheckedRequest. gf_checkRequest
 * picks the endpoint from the path, then has a Checker test the fields that endpoint takes. A
 * fault does not stop the work: it adds a text to the problems and a neutral value stands in, so
 * one pass reports several faults. Callers therefore have to look at the problems before relying
 * on the values.
 */
#include "rt-standin/request_checks.h"

#include <charconv>
#include <cstdlib>
#include <set>

#include <fmt/format.h>

namespace jvt::standin {

namespace {

// Works on the caller's request by reference; it must not outlive it.
struct Checker {
    CheckedRequest& r;

    // Reports a missing field itself, so callers just return their neutral value on nullptr.
    const FormField* need(const char* name)
    {
        const FormField* f = r.form.find(name);
        if (!f) r.problems.push_back(fmt::format("field {} missing", name));
        return f;
    }

    // Looks for surplus names only; missing ones are reported by need when the field is read.
    void allowOnly(std::initializer_list<const char*> names)
    {
        std::set<std::string> allowed(names.begin(), names.end());
        for (const auto& f : r.form.fields)
            if (!allowed.count(f.name)) r.problems.push_back(fmt::format("unexpected field {}", f.name));
    }

    // Returns an empty string for a missing and for an empty field, both already reported. Callers
    // test for that before checking the content, which avoids a second problem for the same fault.
    std::string text(const char* name)
    {
        const FormField* f = need(name);
        if (!f) return {};
        if (f->value.empty()) r.problems.push_back(fmt::format("field {} empty", name));
        return f->value;
    }

    // A fixed-point number with `decimals` decimals within [lo, hi].
    double decimal(const char* name, int decimals, double lo, double hi)
    {
        const FormField* f = need(name);
        if (!f) return 0;
        // The format is tested first because std::strtod alone would take "1e3" or stop quietly at
        // a stray character. With 4 decimals "47.5000" passes and "47.5" is refused.
        if (!gf_isFixedDecimal(f->value, decimals)) {
            r.problems.push_back(
                fmt::format("field {}: \"{}\" is not a number with {} decimals", name, f->value.substr(0, 20), decimals));
            return 0;
        }
        double v = std::strtod(f->value.c_str(), nullptr);
        // A value out of range is reported but still returned, unlike an unreadable one, which
        // gives 0.
        if (v < lo || v > hi) r.problems.push_back(fmt::format("field {}: {} outside {}..{}", name, f->value, lo, hi));
        return v;
    }

    int integer(const char* name, int lo, int hi)
    {
        const FormField* f = need(name);
        if (!f) return 0;
        if (!gf_isUnsignedInt(f->value)) {
            r.problems.push_back(fmt::format("field {}: \"{}\" is not a whole number", name, f->value.substr(0, 20)));
            return 0;
        }
        int v = 0;
        // The result needs no check: the test above admits at most 9 digits, and 999999999 fits a
        // 32-bit int.
        std::from_chars(f->value.data(), f->value.data() + f->value.size(), v);
        if (v < lo || v > hi) r.problems.push_back(fmt::format("field {}: {} outside {}..{}", name, v, lo, hi));
        return v;
    }

    void guid() { r.guid = text("GUID"); }
    // Checked only; the value is not kept in the request.
    void toffset() { integer("toffset", 0, 40320); }
    void position()
    {
        decimal("lat", 4, -90, 90);
        decimal("lon", 4, -180, 180);
    }
    void box()
    {
        r.box.top = decimal("top", 2, -90, 90);
        r.box.bottom = decimal("bottom", 2, -90, 90);
        r.box.left = decimal("left", 2, -180, 180);
        r.box.right = decimal("right", 2, -180, 180);
        // A missing side reads as 0, so the comparison waits until both fields are there;
        // otherwise one missing field could cause two problems. Equal values count as a fault as
        // well. Left and right are not compared, so a box from 170.00 to -170.00 passes.
        if (r.form.find("top") && r.form.find("bottom") && r.box.top <= r.box.bottom)
            r.problems.push_back("box: top is not north of bottom");
    }
};

// Capital letters and digits only, 3 or 4 of them: "EDDF" passes, "eddf" does not.
bool lf_isStationCode(const std::string& s)
{
    if (s.size() < 3 || s.size() > 4) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

} // namespace

CheckedRequest gf_checkRequest(std::string_view path, std::string_view body, std::string_view software)
{
    CheckedRequest r;
    r.form = gf_parseForm(body);
    // Copied first, so faults found while splitting the body precede those of single fields.
    r.problems = r.form.problems;
    Checker c{r};

    if (path == "/v4/auth") {
        r.endpoint = Endpoint::Auth;
        c.allowOnly({"license", "software"});
        r.license = c.text("license");
        std::string sw = c.text("software");
        // An empty value was already reported by text.
        if (!sw.empty() && sw != software)
            r.problems.push_back(fmt::format("field software: \"{}\", expected \"{}\"", sw.substr(0, 40), software));
    } else if (path == "/v4/deauth") {
        r.endpoint = Endpoint::Deauth;
        c.allowOnly({"GUID"});
        c.guid();
    } else if (path == "/v4/nearestmetar") {
        r.endpoint = Endpoint::NearestMetar;
        c.allowOnly({"GUID", "toffset", "lat", "lon"});
        c.guid();
        c.toffset();
        c.position();
    } else if (path == "/v4/weather") {
        r.endpoint = Endpoint::Weather;
        c.allowOnly({"GUID", "querytype", "toffset", "lat", "lon", "alt", "airports"});
        c.guid();
        std::string q = c.text("querytype");
        if (!q.empty() && q != "locwx") r.problems.push_back(fmt::format("field querytype: \"{}\", expected \"locwx\"", q.substr(0, 20)));
        c.toffset();
        c.position();
        c.integer("alt", 0, 200000);
        r.airports = c.text("airports");
        if (!r.airports.empty() && !lf_isStationCode(r.airports))
            r.problems.push_back(fmt::format("field airports: \"{}\" is not a station code", r.airports.substr(0, 20)));
    } else if (path == "/v4/traffic") {
        // Stays an optional so that a missing querytype can be told from a wrong one; nullopt does
        // not equal "parkedtraffic" and falls to the second branch.
        auto q = r.form.value("querytype");
        // One of the two fields is enough to make the request buffered; the other is then reported
        // as missing further down. In a parked query both count as unexpected.
        const bool buffered = r.form.find("buffercount") || r.form.find("buffertime");
        if (q == "parkedtraffic") {
            r.endpoint = Endpoint::Parked;
            c.allowOnly({"GUID", "top", "bottom", "left", "right", "querytype", "toffset"});
        } else {
            r.endpoint = buffered ? Endpoint::Buffered : Endpoint::Traffic;
            if (!q) r.problems.push_back("field querytype missing");
            else if (*q != "locationtraffic")
                r.problems.push_back(fmt::format("field querytype: \"{}\" is not a traffic query", q->substr(0, 20)));
            if (buffered)
                c.allowOnly({"GUID", "top", "bottom", "left", "right", "querytype", "toffset", "buffercount", "buffertime"});
            else
                c.allowOnly({"GUID", "top", "bottom", "left", "right", "querytype", "toffset"});
        }
        c.guid();
        c.box();
        c.toffset();
        // For the other traffic queries the two members keep the values CheckedRequest starts
        // with.
        if (r.endpoint == Endpoint::Buffered) {
            r.bufferCount = c.integer("buffercount", 1, 10);
            r.bufferTime = c.integer("buffertime", 1, 60);
        }
    } else {
        r.endpoint = Endpoint::Unknown;
        // Cut to 60 characters so that a long path cannot swell the message.
        r.problems.push_back(fmt::format("unknown path {}", path.substr(0, 60)));
    }
    return r;
}

} // namespace jvt::standin
