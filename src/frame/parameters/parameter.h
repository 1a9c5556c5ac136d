#pragma once
// Parameter objects: every option, every captioned push button and every item
// of a data file's meta block is one static object of these kinds. An object
// carries its key, default, range and current value and, for options shown in
// the main window, the control that shows it.
//
// Values are shared between threads: bool, int and float values are atomics
// (read them as plain values, format them with .load()); string values sit
// behind a lock and are read with value() and written with setValue().
#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace jvt::platform::ui {
class Window;
}

namespace jvt {

class Parameter {
public:
    explicit Parameter(std::string key);
    virtual ~Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    // Removes this key's element from parameters.xml (own load and save).
    // True when an element was removed.
    bool removeFromXml() const;

    const std::string name;
};

// The window whose controls show the options. The control-creating calls set
// it; the main window clears it (nullptr) before its window goes away. Every
// other control operation goes to it and does nothing while there is none.
//
// The window is only ever reached through gf_withParameterWindow, which holds
// it (a shared lock) while op runs; gf_setParameterWindow takes that lock
// exclusively, so clearing it waits until no thread is still using the old
// window. op must not set the parameter window itself.
void gf_setParameterWindow(platform::ui::Window* window);
// Runs op on the parameter window while holding it; false (op not run) while
// there is none. From any thread.
bool gf_withParameterWindow(const std::function<void(platform::ui::Window&)>& op);

// The window part of the kinds that have a control. The control lives in the
// window layer and is addressed by its id (also the id its commands carry).
class WindowControl {
public:
    WindowControl(std::uint16_t id, std::int32_t rowY) : controlId(id), row(rowY) {}
    virtual ~WindowControl();
    WindowControl(const WindowControl&) = delete;
    WindowControl& operator=(const WindowControl&) = delete;

    // Creates an edit box (empty, disabled) at (x, row), width x 16 pixels.
    // Enter in it reaches the window handler's onEditEnter with controlId.
    void createEdit(platform::ui::Window& parent, int x, int width);
    // Enables or disables the control (from any thread).
    void enable();
    void disable();
    // The control exists in the parameter window.
    bool hasWindow() const;

    const std::uint16_t controlId;
    const std::int32_t row;
};

// ---- XML element writers and the key query --------------------------------

// "/parameters/parameter[@name='KEY']"
std::string gf_parameterXPath(const std::string& key);
// The first element of the key in document order (null when there is none).
pugi::xml_node gf_findParameter(const pugi::xml_document& document, const std::string& key);
// Append <element name=".." value=".."/> to parent (attributes in that order);
// false when parent is null, is neither a document nor an element, or an
// append failed. The one writer behind the parameter and meta-block elements.
bool gf_appendNameValue(pugi::xml_node parent, const char* element, const std::string& name,
                        const std::string& value);
// Append <parameter name=".." value=".."/> to parent; false when parent is null,
// cannot take children or an append failed.
bool gf_addBoolParameter(pugi::xml_node parent, const std::string& name, bool value);
bool gf_addIntParameter(pugi::xml_node parent, const std::string& name, int value);
bool gf_addStringParameter(pugi::xml_node parent, const std::string& name, const std::string& value);

// ---- the kinds --------------------------------------------------------------

class BoolParameter : public Parameter, public WindowControl {
public:
    BoolParameter(std::string key, bool defaultVal, std::uint16_t id, std::int32_t rowY);

    bool readFromXml(const pugi::xml_document& document);
    void addToXml(pugi::xml_node parent);
    void logValue() const;
    // Creates the check box at (x, row + 2), 12 x 12, enabled, showing the value.
    void createWindow(platform::ui::Window& parent, int x);
    // Puts the current value into the check box and repaints the options band.
    void showValue();

    const bool defaultValue;
    const bool minValue;
    const bool maxValue;
    std::atomic<bool> value;
};

class IntParameter : public Parameter {
public:
    IntParameter(std::string key, int defaultVal, int minVal, int maxVal);

    bool readFromXml(const pugi::xml_document& document, bool log);
    void addToXml(pugi::xml_node parent);
    void logValue() const;
    int clamp(int v) const { return v < minValue ? minValue : (v > maxValue ? maxValue : v); }
    // value = clamp(v)
    void setClamped(int v) { value = clamp(v); }

    const int defaultValue;
    const int minValue;
    const int maxValue;
    std::atomic<int> value;
};

class StringParameter : public Parameter {
public:
    explicit StringParameter(std::string key, std::string defaultVal = {});

    bool readFromXml(const pugi::xml_document& document);
    // The folder keys lfolder0..9, afolder0..9: logs only a non-empty value.
    bool readFolderFromXml(const pugi::xml_document& document);
    void addToXml(pugi::xml_node parent);
    void logValue() const;

    std::string value() const;
    void setValue(std::string v);

    const std::string defaultValue;
    const std::string minValue;
    const std::string maxValue;

private:
    mutable std::mutex m_mutex;
    std::string m_value;
};

class IntEditParameter : public IntParameter, public WindowControl {
public:
    IntEditParameter(std::string key, int defaultVal, int minVal, int maxVal, std::uint16_t id,
                     std::int32_t rowY);
    // Writes the value in decimal ("{}") into the edit box and repaints the
    // options band (from any thread).
    void showValue();
};

class FloatEditParameter : public Parameter, public WindowControl {
public:
    FloatEditParameter(std::string key, float defaultVal, float minVal, float maxVal, std::uint16_t id,
                       std::int32_t rowY);
    float clamp(float v) const { return v < minValue ? minValue : (v > maxValue ? maxValue : v); }
    // Writes the value as gf_numberText ("24", "8.5") into the edit box and
    // repaints the options band (from any thread).
    void showValue();

    const float defaultValue;
    const float minValue;
    const float maxValue;
    std::atomic<float> value;
};

class StringEditParameter : public StringParameter, public WindowControl {
public:
    StringEditParameter(std::string key, std::string defaultVal, std::uint16_t id, std::int32_t rowY);
    // Writes the current text into the edit box and repaints the options band
    // (from any thread).
    void showValue();
};

class PushButton : public Parameter, public WindowControl {
public:
    PushButton(std::string caption, std::uint16_t id, std::int32_t rowY);
    // Creates the button captioned with the name at (x, row), width x 20, disabled.
    void createWindow(platform::ui::Window& parent, int x, int width);
};

} // namespace jvt
