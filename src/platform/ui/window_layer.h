#pragma once
// The window layer: one top-level window of fixed client size with child
// controls addressed by a 16-bit id, a painter for the client area, and one
// window procedure that receives every message on the window thread.
//
// Threads: the window thread is the one that calls create() and run() (or,
// headless, pump()). Every handler callback runs there. All setters,
// invalidate(), post(), requestClose() and quit() may be called from any
// thread: they change the layer's own model under its own lock at once and are
// applied on the window thread; no caller ever waits for the window thread or
// takes the toolkit's lock. Getters read the model and may also be called from
// any thread.
//
// No toolkit type appears here; backends live in fltk_backend.cpp and
// headless_backend.*.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace jvt::platform::ui {

using ControlId = std::uint16_t;

// The two application messages of the program (WM_APP+1, WM_APP+2).
inline constexpr unsigned g_msgStart = 0x8001;
inline constexpr unsigned g_msgEnd = 0x8002;

// Client pixels, edges as left, top, right, bottom (right and bottom exclusive).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

// The smallest rectangle holding both (an empty one is ignored).
Rect gf_unionRect(const Rect& a, const Rect& b);

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

// Draws into the client area during a paint; valid only inside onPaint.
// Text is UTF-8, anchored at its top-left corner, drawn with a transparent
// background in the window's one fixed font.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void fillRect(const Rect& rect, Rgb colour) = 0;
    // A 1-pixel line from (x1, y1) to (x2, y2).
    virtual void line(int x1, int y1, int x2, int y2, Rgb colour) = 0;
    virtual void text(int x, int y, std::string_view utf8, Rgb colour) = 0;
    virtual TextExtent textExtent(std::string_view utf8) = 0;
    // The area that was invalidated; drawing outside it may not reach the screen.
    virtual Rect clip() const = 0;
};

class Window;

// The window procedure. Every callback runs on the window thread.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    // During create(), before the window is shown: add the controls here.
    virtual void onCreate(Window& window) { (void)window; }
    // Paint the whole client area.
    virtual void onPaint(Window& window, Painter& painter) = 0;
    // A click on a check box or push button. The layer never toggles a check
    // box itself; a disabled control raises nothing.
    virtual void onCommand(Window& window, ControlId id) { (void)window; (void)id; }
    // Enter pressed in an edit; the edit consumes it (no default button sees it).
    virtual void onEditEnter(Window& window, ControlId id) { (void)window; (void)id; }
    // The close button (or a stop signal): only a request; the window stays
    // until the program ends the loop with quit().
    virtual void onClose(Window& window) { (void)window; }
    // A message given to post(), in the order posted.
    virtual void onAppMessage(Window& window, unsigned message) { (void)window; (void)message; }
};

struct WindowSpec {
    std::string title;
    int x = 0;                // client origin on the screen
    int y = 0;
    int clientWidth = 880;
    int clientHeight = 476;
    int fontSize = 12;        // pixels
};

enum class ControlKind { checkBox, button, edit };

enum class Backend { fltk, headless };

class Window {
public:
    virtual ~Window() = default;

    // Creates the window (not yet shown) and calls handler.onCreate. The
    // handler must outlive the window. False when the window cannot be made.
    virtual bool create(const WindowSpec& spec, WindowHandler& handler) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual void setTitle(const std::string& title) = 0;

    // The client origin on the screen; setPosition uses the same convention,
    // so what position() gives back restores the same place.
    virtual Point position() const = 0;
    virtual void setPosition(int x, int y) = 0;
    virtual void setTopMost(bool topMost) = 0;
    virtual bool isTopMost() const = 0;

    // Controls. Adding an id that exists replaces it. Setters on an id that
    // was never added do nothing; getters on it give false or "".
    virtual void addCheckBox(ControlId id, const Rect& rect, bool checked) = 0;
    virtual void addButton(ControlId id, const Rect& rect, const std::string& caption) = 0;
    virtual void addEdit(ControlId id, const Rect& rect) = 0;   // empty, as created
    virtual bool hasControl(ControlId id) const = 0;
    virtual void setEnabled(ControlId id, bool enabled) = 0;
    virtual bool isEnabled(ControlId id) const = 0;
    virtual void setChecked(ControlId id, bool checked) = 0;
    virtual bool isChecked(ControlId id) const = 0;
    // An edit's text or a button's caption (UTF-8).
    virtual void setText(ControlId id, const std::string& text) = 0;
    virtual std::string text(ControlId id) const = 0;
    // Background of check boxes and edits.
    virtual void setControlBackground(Rgb colour) = 0;

    // Repaint this area (it is merged with what is already pending).
    virtual void invalidate(const Rect& rect) = 0;
    virtual void invalidateAll() = 0;
    // Queues an application message for onAppMessage (first in, first out).
    virtual void post(unsigned message) = 0;
    // Delivers onClose on the window thread, as the close button does.
    virtual void requestClose() = 0;

    // The message loop: runs on the calling (window) thread until quit() and
    // returns its code. quit() may be called from the handler or any thread.
    virtual int run() = 0;
    virtual void quit(int code) = 0;

    virtual Backend backend() const = 0;
};

// Where a backend puts a new window whose client area (width x height) was
// asked for at `wanted`, on the monitor area `screen`: exactly there when the
// client area lies wholly on the screen, so a stored position reads back
// unchanged; otherwise moved by the least amount that brings it onto the
// screen (its left and top edges win when it is larger than the screen). An
// empty screen leaves `wanted` as it is.
Point gf_placeOnScreen(Point wanted, int width, int height, const Rect& screen);

// Which backend to use: headless when QORV_HEADLESS is "1" or the display
// variable is unset or empty. Pass the two environment values (null = unset).
Backend gf_chooseBackend(const char* headlessValue, const char* displayValue);

// The window for this process, chosen from QORV_HEADLESS and DISPLAY.
std::unique_ptr<Window> gf_createWindow();
std::unique_ptr<Window> gf_createWindow(Backend backend);

// Turns SIGINT and SIGTERM into requestClose() of a window while alive. One
// at a time; the previous signal dispositions come back at destruction.
class StopSignals {
public:
    explicit StopSignals(Window& window);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // How many stop signals have arrived since this object was made.
    int received() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace jvt::platform::ui
