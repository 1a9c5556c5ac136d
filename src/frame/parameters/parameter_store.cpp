// parameters.xml: load, savers, removal of one key and the check box toggle.
#include "frame/parameters/parameter_store.h"

#include "frame/log/log.h"
#include "frame/util/clock.h"
#include "frame/util/folders.h"
#include "frame/util/xml_helpers.h"
#include "platform/ui/window_layer.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>

namespace jvt {

namespace fs = std::filesystem;

namespace {

// Writes the document beside the file and renames it over the old one, so the
// file is always either the old or the new document. Logs nothing.
bool lf_saveQuietly(const pugi::xml_document& document, const fs::path& file)
{
    fs::path temporary = file;
    temporary += ".saving";
    std::error_code ec;
    if (!document.save_file(temporary.c_str())) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

// Keeps a copy of the file as it is beside it, so that what the program does
// not take over can be recovered by hand.
void lf_keepCopy(const fs::path& file, std::string_view what)
{
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(gf_systemNow().time_since_epoch()).count();
    std::error_code ec;
    fs::path copy;
    for (int n = 0; n < 100; ++n) {
        copy = file;
        copy += n == 0 ? fmt::format(".broken-{}", seconds) : fmt::format(".broken-{}-{}", seconds, n);
        if (!fs::exists(copy, ec)) {
            break;
        }
    }
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        gf_logPrefixed(fmt::format("could not keep a copy of \"{}\": {}", file.string(), ec.message()));
    } else {
        gf_logPrefixed(fmt::format("a copy of {} is kept as \"{}\"", what, copy.string()));
    }
}

// A file that exists but does not parse: log the parser's message and keep a
// copy beside it.
void lf_keepBrokenFile(const fs::path& file, const pugi::xml_parse_result& result)
{
    gf_logPrefixed(fmt::format("\"{}\" could not be read: {} (at offset {})", file.string(),
                               result.description(), static_cast<long long>(result.offset)));
    lf_keepCopy(file, "the unreadable file");
}

// The options alone: the first parameters element and its parameter elements
// with their attributes, in a document of their own. Only these two levels
// are read, however deeply the file nests what else it holds; `dropped` is
// set when anything was left out.
void lf_copyOptions(const pugi::xml_document& from, pugi::xml_document& to, bool& dropped)
{
    dropped = false;
    const pugi::xml_node parameters = from.child("parameters");
    for (pugi::xml_node node = from.first_child(); node; node = node.next_sibling())
        if (node != parameters)
            dropped = true;
    if (!parameters)
        return;
    dropped = dropped || parameters.first_attribute();
    pugi::xml_node kept = to.append_child("parameters");
    for (pugi::xml_node node = parameters.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "parameter") {
            dropped = true;
            continue;
        }
        dropped = dropped || node.first_child();
        pugi::xml_node element = kept.append_child("parameter");
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            element.append_attribute(a.name()).set_value(a.value());
    }
}

// Loads parameters.xml; a file that is there but broken is copied aside, and
// so is one that holds more than the options (what is not an option is left
// out of the document, so no save writes it again).
pugi::xml_parse_result lf_loadFile(pugi::xml_document& document, const fs::path& file)
{
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        gf_logPrefixed(fmt::format("\"{}\" could not be read: it is a folder, not a file", file.string()));
        pugi::xml_parse_result result;
        result.status = pugi::status_io_error;
        return result;
    }
    pugi::xml_parse_result result = document.load_file(file.c_str());
    if (!result) {
        if (result.status != pugi::status_file_not_found && fs::exists(file, ec)) {
            lf_keepBrokenFile(file, result);
        }
        return result;
    }
    pugi::xml_document options;
    bool dropped = false;
    lf_copyOptions(document, options, dropped);
    if (dropped) {
        gf_logPrefixed(fmt::format("\"{}\" holds more than the options: the rest is left out", file.string()));
        lf_keepCopy(file, "the whole file");
        // reset() frees the old tree page by page: no walk down its depth.
        document.reset(options);
    }
    return result;
}

pugi::xml_node lf_firstParametersElement(const pugi::xml_document& document)
{
    return document.child("parameters");
}

// Takes the key's first element out of the document; true when there was one.
// The element is unlinked from the parameters element that holds it, so the
// removal that is logged is really made.
bool lf_removeParameter(pugi::xml_document& document, const std::string& name)
{
    pugi::xml_node element = gf_findParameter(document, name);
    if (!element) {
        return false;
    }
    element.parent().remove_child(element);
    gf_log("Parameter " + name + " removed");
    return true;
}

// The saver common to all kinds: set or append this key's element.
template <typename P>
void lf_saveValue(const P& parameter, const std::string& valueText, bool logged = true)
{
    std::lock_guard lock(gf_parametersFileMutex());
    const fs::path file = gf_parametersFile();
    pugi::xml_document document;
    pugi::xml_parse_result loaded = lf_loadFile(document, file);
    pugi::xml_node parameters = loaded ? lf_firstParametersElement(document) : pugi::xml_node();
    if (parameters) {
        pugi::xml_node element = gf_findParameter(document, parameter.name);
        if (element) {
            // An element that lost its value attribute gets one again, so the
            // change is really stored.
            pugi::xml_attribute value = element.attribute("value");
            if (!value) {
                value = element.append_attribute("value");
            }
            value.set_value(valueText.c_str());
        } else {
            gf_addStringParameter(parameters, parameter.name, valueText);
        }
    } else {
        if (!loaded) {
            document.reset();
        }
        gf_addStringParameter(document.append_child("parameters"), parameter.name, valueText);
    }
    if (logged) {
        parameter.logValue();
    }
    if (!lf_saveQuietly(document, file)) {
        gf_log("saving xml did not work?");
    }
}

// Reads one number; a missing key is appended with its default, and a number
// that had to be clamped is written back as the value in force.
void lf_readInt(const pugi::xml_document& document, pugi::xml_node parameters, IntParameter& p)
{
    if (!p.readFromXml(document, true)) {
        if (parameters) {
            gf_addIntParameter(parameters, p.name, p.value);
        }
        return;
    }
    pugi::xml_attribute stored = gf_findParameter(document, p.name).attribute("value");
    if (stored && stored.as_int(0) != p.value) {
        stored.set_value(p.value.load());
    }
}

} // namespace

std::recursive_mutex& gf_parametersFileMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

fs::path gf_parametersFile()
{
    return fs::path(g_parametersXmlPath);
}

bool gf_isFolderKey(const std::string& key)
{
    return key.find("lfolder") != std::string::npos || key.find("afolder") != std::string::npos;
}

// ---- removal of one key -----------------------------------------------------

bool Parameter::removeFromXml() const
{
    std::lock_guard lock(gf_parametersFileMutex());
    const fs::path file = gf_parametersFile();
    pugi::xml_document document;
    if (!lf_loadFile(document, file)) {
        return false;
    }
    const bool removed = lf_removeParameter(document, name);
    if (!lf_saveQuietly(document, file)) {
        gf_log("saving xml did not work?");
    }
    return removed;
}

// ---- load ---------------------------------------------------------------------

void gf_readParameters(const ParameterLists& lists)
{
    std::lock_guard lock(gf_parametersFileMutex());
    const fs::path file = gf_parametersFile();
    gf_log(gf_bannerLine(70, 0, true, false, "parameters"));

    pugi::xml_document document;
    if (!lf_loadFile(document, file)) {
        gf_log(file.string() + " not found, default values taken:");
        document.reset();
        pugi::xml_node parameters = document.append_child("parameters");
        for (BoolParameter* p : lists.checkBoxes) {
            p->addToXml(parameters);
            p->showValue();
        }
        for (IntParameter* p : lists.hiddenInts) {
            p->addToXml(parameters);
        }
        for (IntEditParameter* p : lists.intEdits) {
            p->addToXml(parameters);
            p->showValue();
        }
        for (StringParameter* p : lists.strings) {
            if (!gf_isFolderKey(p->name)) {
                p->addToXml(parameters);
            }
        }
        for (StringEditParameter* p : lists.stringEdits) {
            p->addToXml(parameters);
            p->showValue();
        }
        gf_saveXml(document, file);
    } else {
        gf_log(fmt::format("from \"{}\"", file.string()));
        pugi::xml_node parameters = lf_firstParametersElement(document);
        for (BoolParameter* p : lists.checkBoxes) {
            if (!p->readFromXml(document) && parameters) {
                gf_addBoolParameter(parameters, p->name, p->value);
            }
            p->showValue();
        }
        for (IntParameter* p : lists.hiddenInts) {
            lf_readInt(document, parameters, *p);
        }
        for (IntEditParameter* p : lists.intEdits) {
            lf_readInt(document, parameters, *p);
            p->showValue();
        }
        for (StringParameter* p : lists.strings) {
            if (gf_isFolderKey(p->name)) {
                p->readFolderFromXml(document);
                if (p->value().empty()) {
                    lf_removeParameter(document, p->name);
                }
            } else if (!p->readFromXml(document) && parameters) {
                gf_addStringParameter(parameters, p->name, p->value());
            }
        }
        for (StringEditParameter* p : lists.stringEdits) {
            if (!p->readFromXml(document) && parameters) {
                gf_addStringParameter(parameters, p->name, p->value());
            }
            p->showValue();
        }
        gf_saveXml(document, file);
    }
    gf_log(gf_bannerLine(70, 10, false, true, ""));
}

// ---- savers -------------------------------------------------------------------

void gf_saveBoolParameter(BoolParameter& parameter)
{
    lf_saveValue(parameter, parameter.value ? "true" : "false");
}

void gf_saveIntParameter(IntParameter& parameter, bool logged)
{
    lf_saveValue(parameter, fmt::format("{}", parameter.value.load()), logged);
}

void gf_saveStringParameter(StringParameter& parameter)
{
    lf_saveValue(parameter, parameter.value());
}

// ---- check box toggle ---------------------------------------------------------

bool gf_toggleCheckBox(platform::ui::Window& parent, std::uint32_t commandId, BoolParameter& p)
{
    if (static_cast<std::uint16_t>(commandId & 0xFFFFu) != p.controlId) {
        return false;
    }
    const bool checked = !parent.isChecked(p.controlId);
    parent.setChecked(p.controlId, checked);
    p.value = checked;
    gf_saveBoolParameter(p);
    return true;
}

} // namespace jvt
