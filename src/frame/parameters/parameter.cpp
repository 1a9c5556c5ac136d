// Parameter objects: reading with conversion and clamping, the XML element,
// the "{}={}" log line and the window controls.
#include "frame/parameters/parameter.h"

#include "frame/log/log.h"
#include "frame/util/geodesy.h"
#include "platform/ui/window_layer.h"
#include "window/main_window.h"

#include <fmt/format.h>

#include <shared_mutex>
#include <utility>

namespace jvt {

namespace {

// Held shared while a thread uses s_window, exclusively while it is changed.
std::shared_mutex& lf_windowUse()
{
    // Built on first use, so the lock is ready even when a static object of another source file
    // needs it during start-up.
    static std::shared_mutex use;
    return use;
}
platform::ui::Window* s_window = nullptr;

// Sets the control's text and repaints the options band.
void lf_showText(std::uint16_t controlId, const std::string& text)
{
    // Both calls run under one hold of the window, so it cannot be cleared between the new text
    // and the repaint. Without a window the text is dropped, and the value has to be shown again
    // later.
    gf_withParameterWindow([&](platform::ui::Window& w) {
        w.setText(controlId, text);
        w.invalidate(g_optionsBand);
    });
}

// The text of the key's value attribute (empty without one), else the default.
bool lf_readText(const pugi::xml_document& document, StringParameter& p)
{
    // The default stands in only for a missing element. An element that is there with an empty or
    // absent value attribute gives an empty string and still returns true.
    pugi::xml_node element = gf_findParameter(document, p.name);
    p.setValue(element ? std::string(element.attribute("value").as_string("")) : p.defaultValue);
    return static_cast<bool>(element);
}

const char* lf_boolText(bool v)
{
    // These two words read back correctly through pugixml's as_bool, which goes by the first
    // letter: t gives true, f gives false.
    return v ? "true" : "false";
}

} // namespace

// ---- the window ---------------------------------------------------------------

void gf_setParameterWindow(platform::ui::Window* window)
{
    std::unique_lock lock(lf_windowUse());
    s_window = window;
}

bool gf_withParameterWindow(const std::function<void(platform::ui::Window&)>& op)
{
    // Several threads may run their op at the same time under the shared lock. An op must not call
    // this function again, directly or through enable() or showValue(), because one thread may not
    // lock a std::shared_mutex twice.
    std::shared_lock lock(lf_windowUse());
    // Tested after the lock is taken, so the pointer cannot change between this test and the call
    // of op.
    if (s_window == nullptr)
        return false;
    op(*s_window);
    return true;
}

// ---- base objects ---------------------------------------------------------

Parameter::Parameter(std::string key) : name(std::move(key)) {}
Parameter::~Parameter() = default;

WindowControl::~WindowControl() = default;

void WindowControl::createEdit(platform::ui::Window& parent, int x, int width)
{
    // Registered first, so that later enable(), disable() and showValue() calls go to the window
    // that holds this control.
    gf_setParameterWindow(&parent);
    // The rectangle is given by its edges, not its size: x 100, width 60 and row 40 give 100, 40,
    // 160, 56.
    parent.addEdit(controlId, platform::ui::Rect{x, row, x + width, row + 16});
    parent.setEnabled(controlId, false);
}

void WindowControl::enable()
{
    gf_withParameterWindow([this](platform::ui::Window& w) { w.setEnabled(controlId, true); });
}

void WindowControl::disable()
{
    gf_withParameterWindow([this](platform::ui::Window& w) { w.setEnabled(controlId, false); });
}

bool WindowControl::hasWindow() const
{
    // Stays false when there is no window, since the lambda is then not run.
    bool has = false;
    gf_withParameterWindow([&](platform::ui::Window& w) { has = w.hasControl(controlId); });
    return has;
}

// ---- element writers -------------------------------------------------------

bool gf_appendNameValue(pugi::xml_node parent, const char* element, const std::string& name,
                        const std::string& value)
{
    if (!parent || (parent.type() != pugi::node_document && parent.type() != pugi::node_element)) {
        return false;
    }
    pugi::xml_node child = parent.append_child(element);
    if (!child) {
        return false;
    }
    // When this or a later step fails, the child already appended stays in parent; a false result
    // does not mean the tree is unchanged.
    pugi::xml_attribute nameAttr = child.append_attribute("name");
    if (!nameAttr || !nameAttr.set_value(name.c_str())) {
        return false;
    }
    pugi::xml_attribute valueAttr = child.append_attribute("value");
    return valueAttr && valueAttr.set_value(value.c_str());
}

std::string gf_parameterXPath(const std::string& key)
{
    // The key goes into the XPath literal as it is, so it must not contain a single quote, which
    // would end the literal early.
    return "/parameters/parameter[@name='" + key + "']";
}

pugi::xml_node gf_findParameter(const pugi::xml_document& document, const std::string& key)
{
    return document.select_node(gf_parameterXPath(key).c_str()).node();
}

bool gf_addBoolParameter(pugi::xml_node parent, const std::string& name, bool value)
{
    return gf_appendNameValue(parent, "parameter", name, lf_boolText(value));
}

bool gf_addIntParameter(pugi::xml_node parent, const std::string& name, int value)
{
    return gf_appendNameValue(parent, "parameter", name, fmt::format("{}", value));
}

bool gf_addStringParameter(pugi::xml_node parent, const std::string& name, const std::string& value)
{
    return gf_appendNameValue(parent, "parameter", name, value);
}

// ---- BoolParameter ----------------------------------------------------------

BoolParameter::BoolParameter(std::string key, bool defaultVal, std::uint16_t id, std::int32_t rowY)
    : Parameter(std::move(key)), WindowControl(id, rowY), defaultValue(defaultVal), minValue(defaultVal),
      maxValue(defaultVal), value(defaultVal)
{
}

bool BoolParameter::readFromXml(const pugi::xml_document& document)
{
    pugi::xml_node element = gf_findParameter(document, name);
    // Tells only that the element exists. One without a value attribute sets the value to false,
    // not to defaultValue, and the method still returns true.
    const bool found = static_cast<bool>(element);
    // pugixml's rule: true when the text starts with 1, t, T, y or Y.
    value = found ? element.attribute("value").as_bool(false) : defaultValue;
    logValue();
    return found;
}

void BoolParameter::addToXml(pugi::xml_node parent)
{
    if (!gf_addBoolParameter(parent, name, defaultValue)) {
        gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", g_warnPrefix, name,
                           lf_boolText(value)));
    }
    // The default comes into force even when the append failed, so the object holds a known value
    // whatever happened to the document.
    value = defaultValue;
    logValue();
}

void BoolParameter::logValue() const
{
    gf_log(fmt::format("{}={}", name, lf_boolText(value)));
}

void BoolParameter::createWindow(platform::ui::Window& parent, int x)
{
    gf_setParameterWindow(&parent);
    // The box sits 2 pixels inside the 16-pixel height of an edit box on the same row: row 40
    // gives a top of 42 and a bottom of 54.
    parent.addCheckBox(controlId, platform::ui::Rect{x, row + 2, x + 12, row + 14}, value);
}

void BoolParameter::showValue()
{
    // Read once, before the window is held. A change made after this point appears only with the
    // next showValue().
    const bool v = value;
    gf_withParameterWindow([&](platform::ui::Window& w) {
        w.setChecked(controlId, v);
        w.invalidate(g_optionsBand);
    });
}

// ---- IntParameter -------------------------------------------------------------

IntParameter::IntParameter(std::string key, int defaultVal, int minVal, int maxVal)
    : Parameter(std::move(key)), defaultValue(defaultVal), minValue(minVal), maxValue(maxVal),
      value(defaultVal)
{
}

bool IntParameter::readFromXml(const pugi::xml_document& document, bool log)
{
    // With a range of 1 to 10, the text "0x20" is read as 32 and kept as 10, while a text without
    // digits is read as 0 and kept as 1. The default is taken without clamping, so it must lie in
    // the range itself.
    pugi::xml_node element = gf_findParameter(document, name);
    const bool found = static_cast<bool>(element);
    // pugixml's rule: blanks skipped, sign, 0x for hex, stops at the first
    // non-digit, saturates at the int range, 0 without digits.
    value = found ? clamp(element.attribute("value").as_int(0)) : defaultValue;
    if (log) {
        logValue();
    }
    return found;
}

void IntParameter::addToXml(pugi::xml_node parent)
{
    if (!gf_addIntParameter(parent, name, defaultValue)) {
        gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", g_warnPrefix, name,
                           value.load()));
    }
    value = defaultValue;
    logValue();
}

void IntParameter::logValue() const
{
    gf_log(fmt::format("{}={}", name, value.load()));
}

// ---- StringParameter ------------------------------------------------------------

StringParameter::StringParameter(std::string key, std::string defaultVal)
    : Parameter(std::move(key)), defaultValue(defaultVal), minValue(defaultVal), maxValue(defaultVal),
      m_value(std::move(defaultVal))
{
}

std::string StringParameter::value() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made while the lock is held, so the caller's string is unaffected by a later
    // setValue().
    return m_value;
}

void StringParameter::setValue(std::string v)
{
    // v is the caller's finished string by now, so only the move happens under the lock.
    std::lock_guard lock(m_mutex);
    m_value = std::move(v);
}

bool StringParameter::readFromXml(const pugi::xml_document& document)
{
    const bool found = lf_readText(document, *this);
    logValue();
    return found;
}

bool StringParameter::readFolderFromXml(const pugi::xml_document& document)
{
    const bool found = lf_readText(document, *this);
    // An empty folder value is skipped in the log but still counts as found. gf_readParameters
    // therefore tests value() itself to decide whether to remove the element.
    if (!value().empty()) {
        logValue();
    }
    return found;
}

void StringParameter::addToXml(pugi::xml_node parent)
{
    if (!gf_addStringParameter(parent, name, defaultValue)) {
        gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", g_warnPrefix, name, value()));
    }
    setValue(defaultValue);
    logValue();
}

void StringParameter::logValue() const
{
    // value() locks m_mutex, which is not recursive, so this must not be called while that lock is
    // held.
    gf_log(fmt::format("{}={}", name, value()));
}

// ---- kinds with a control ---------------------------------------------------------

IntEditParameter::IntEditParameter(std::string key, int defaultVal, int minVal, int maxVal,
                                   std::uint16_t id, std::int32_t rowY)
    : IntParameter(std::move(key), defaultVal, minVal, maxVal), WindowControl(id, rowY)
{
}

void IntEditParameter::showValue()
{
    lf_showText(controlId, fmt::format("{}", value.load()));
}

FloatEditParameter::FloatEditParameter(std::string key, float defaultVal, float minVal, float maxVal,
                                       std::uint16_t id, std::int32_t rowY)
    : Parameter(std::move(key)), WindowControl(id, rowY), defaultValue(defaultVal), minValue(minVal),
      maxValue(maxVal), value(defaultVal)
{
}

void FloatEditParameter::showValue()
{
    lf_showText(controlId, gf_numberText(value.load()));
}

StringEditParameter::StringEditParameter(std::string key, std::string defaultVal, std::uint16_t id,
                                         std::int32_t rowY)
    : StringParameter(std::move(key), std::move(defaultVal)), WindowControl(id, rowY)
{
}

void StringEditParameter::showValue()
{
    // value() has copied the text and released the string's lock before lf_showText takes the
    // window lock, so the two are not held together.
    lf_showText(controlId, value());
}

PushButton::PushButton(std::string caption, std::uint16_t id, std::int32_t rowY)
    : Parameter(std::move(caption)), WindowControl(id, rowY)
{
}

void PushButton::createWindow(platform::ui::Window& parent, int x, int width)
{
    gf_setParameterWindow(&parent);
    // The key doubles as the caption, and since name is const the caption passed here is the one
    // given to the constructor.
    parent.addButton(controlId, platform::ui::Rect{x, row, x + width, row + 20}, name);
    // Needs the control to exist, so it follows addButton; the button then stays disabled until
    // enable() is called.
    parent.setEnabled(controlId, false);
}

} // namespace jvt
