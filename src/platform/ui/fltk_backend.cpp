// The FLTK backend. FLTK is touched only here and only on the window thread:
// other threads change the model and wake the loop with Fl::awake, which
// takes no toolkit lock.
#include "platform/ui/fltk_backend.h"

#include "platform/system/report.h"
#include "platform/ui/window_model.h"

#include <atomic>
#include <map>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <dlfcn.h>

namespace jvt::platform::ui {

namespace {

// The few X11 calls the layer makes itself. libX11 is loaded with FLTK, so
// they are looked up in the process instead of linking libX11 directly.
struct lf_X11 {
    Display* (*openDisplay)(const char*) = nullptr;
    Atom (*internAtom)(Display*, const char*, int) = nullptr;
    int (*sendEvent)(Display*, ::Window, int, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*moveWindow)(Display*, ::Window, int, int) = nullptr;
    bool loaded = false;
};

const lf_X11& lf_x11()
{
    static const lf_X11 functions = [] {
        lf_X11 f;
        f.openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
        f.internAtom = reinterpret_cast<Atom (*)(Display*, const char*, int)>(dlsym(RTLD_DEFAULT, "XInternAtom"));
        f.sendEvent = reinterpret_cast<int (*)(Display*, ::Window, int, long, XEvent*)>(
            dlsym(RTLD_DEFAULT, "XSendEvent"));
        f.flush = reinterpret_cast<int (*)(Display*)>(dlsym(RTLD_DEFAULT, "XFlush"));
        f.moveWindow = reinterpret_cast<int (*)(Display*, ::Window, int, int)>(dlsym(RTLD_DEFAULT, "XMoveWindow"));
        f.loaded = f.openDisplay && f.internAtom && f.sendEvent && f.flush && f.moveWindow;
        return f;
    }();
    return functions;
}

Fl_Color lf_colour(Rgb colour)
{
    return fl_rgb_color(colour.r, colour.g, colour.b);
}

class lf_FltkWindow;

class lf_FltkPainter : public Painter {
public:
    lf_FltkPainter(int fontSize, Rect clip) : m_fontSize(fontSize), m_clip(clip) {}

    void fillRect(const Rect& rect, Rgb colour) override
    {
        if (!rect.empty()) {
            fl_rectf(rect.left, rect.top, rect.width(), rect.height(), colour.r, colour.g, colour.b);
        }
    }
    void line(int x1, int y1, int x2, int y2, Rgb colour) override
    {
        fl_color(lf_colour(colour));
        fl_line_style(FL_SOLID, 1);
        fl_line(x1, y1, x2, y2);
        fl_line_style(0);
    }
    void text(int x, int y, std::string_view utf8, Rgb colour) override
    {
        fl_font(FL_HELVETICA, m_fontSize);
        fl_color(lf_colour(colour));
        // FLTK anchors text at its baseline; the window code gives the top-left corner.
        fl_draw(utf8.data(), static_cast<int>(utf8.size()), x, y + fl_height() - fl_descent());
    }
    TextExtent textExtent(std::string_view utf8) override
    {
        fl_font(FL_HELVETICA, m_fontSize);
        return TextExtent{static_cast<int>(fl_width(utf8.data(), static_cast<int>(utf8.size()))), fl_height()};
    }
    Rect clip() const override { return m_clip; }

private:
    int m_fontSize;
    Rect m_clip;
};

class lf_Frame : public Fl_Double_Window {
public:
    lf_Frame(lf_FltkWindow& owner, int x, int y, int w, int h, const char* title)
        : Fl_Double_Window(x, y, w, h, title), m_owner(owner)
    {
    }
    void draw() override;
    void resize(int x, int y, int w, int h) override;
    int handle(int event) override;

private:
    lf_FltkWindow& m_owner;
};

// A check box that never toggles itself: a click only raises the command.
class lf_CheckBox : public Fl_Check_Button {
public:
    lf_CheckBox(lf_FltkWindow& owner, ControlId id, const Rect& r)
        : Fl_Check_Button(r.left, r.top, r.width(), r.height()), m_owner(owner), m_id(id)
    {
    }
    int handle(int event) override;

private:
    lf_FltkWindow& m_owner;
    ControlId m_id;
};

// An edit that consumes Enter and reports it; every change of its text is
// copied into the model.
class lf_Edit : public Fl_Input {
public:
    lf_Edit(lf_FltkWindow& owner, ControlId id, const Rect& r)
        : Fl_Input(r.left, r.top, r.width(), r.height()), m_owner(owner), m_id(id)
    {
        when(FL_WHEN_CHANGED);
    }
    int handle(int event) override;
    ControlId id() const { return m_id; }

private:
    lf_FltkWindow& m_owner;
    ControlId m_id;
};

struct lf_Widget {
    ControlKind kind;
    Fl_Widget* widget;
};

class lf_FltkWindow : public ModelWindow {
public:
    ~lf_FltkWindow() override
    {
        if (m_frame) {
            m_frame->hide();
        }
        m_widgets.clear();
        m_frame.reset();
    }

    bool create(const WindowSpec& spec, WindowHandler& handler) override
    {
        const lf_X11& x11 = lf_x11();
        if (!x11.loaded) {
            gf_reportWarning("window: the X11 library is not loaded, no window can be shown");
            return false;
        }
        Display* display = x11.openDisplay(nullptr);
        if (display == nullptr) {
            gf_reportWarning("window: cannot open the X display");
            return false;
        }
        fl_open_display(display);
        Fl::lock();   // once, on the window thread: Fl::awake may then come from any thread

        startCreate(spec, handler);
        m_frame = std::make_unique<lf_Frame>(*this, spec.x, spec.y, spec.clientWidth, spec.clientHeight,
                                             nullptr);
        m_frame->copy_label(spec.title.c_str());
        m_frame->size_range(spec.clientWidth, spec.clientHeight, spec.clientWidth, spec.clientHeight);
        m_frame->callback(&lf_FltkWindow::closeCallback, this);
        m_frame->end();
        handler.onCreate(*this);
        processPending();
        return true;
    }

    void show() override
    {
        setVisibleFlag(true);
        invalidateAll();
    }

    int run() override
    {
        while (!quitRequested()) {
            processPending();
            if (quitRequested()) {
                break;
            }
            Fl::wait(1e20);
            m_wakeScheduled.store(false);
        }
        return takeQuit();
    }

    Backend backend() const override { return Backend::fltk; }

    // ---- from the widgets (window thread) ----
    void userClicked(ControlId id) { inputClick(id); }
    void userEnter(ControlId id, const char* text)
    {
        inputText(id, text ? text : "");
        inputEnter(id);
    }
    void userTyped(ControlId id, const char* text) { inputText(id, text ? text : ""); }
    void userMoved(int x, int y) { inputMoved(x, y); }
    void drawFrame(Rect clip)
    {
        lf_FltkPainter painter(spec().fontSize, clip);
        paintWith(painter);
    }

protected:
    void wake() override
    {
        if (!m_wakeScheduled.exchange(true)) {
            Fl::awake(static_cast<void*>(nullptr));
        }
    }

    void applyChanges(const PendingChanges& changes) override
    {
        if (!m_frame) {
            return;
        }
        if (changes.props) {
            m_background = changes.props->controlBackground;
        }
        for (const auto& [id, state] : changes.controls) {
            applyControl(id, state);
        }
        if (changes.props) {
            applyProps(*changes.props);
        }
    }

    void paintArea(const Rect& area) override
    {
        if (m_frame) {
            m_frame->damage(FL_DAMAGE_ALL, area.left, area.top, area.width(), area.height());
        }
    }

private:
    static void closeCallback(Fl_Widget*, void* data)
    {
        // The Escape key also ends up here: only the close button counts.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
            return;
        }
        static_cast<lf_FltkWindow*>(data)->requestClose();
    }

    static void editCallback(Fl_Widget* widget, void* data)
    {
        auto* edit = static_cast<lf_Edit*>(widget);
        static_cast<lf_FltkWindow*>(data)->userTyped(edit->id(), edit->value());
    }

    static void buttonCallback(Fl_Widget* widget, void* data)
    {
        auto* self = static_cast<lf_FltkWindow*>(data);
        for (const auto& [id, entry] : self->m_widgets) {
            if (entry.widget == widget) {
                self->userClicked(id);
                return;
            }
        }
    }

    Fl_Widget* makeWidget(ControlId id, const ControlState& state)
    {
        m_frame->begin();
        Fl_Widget* widget = nullptr;
        switch (state.kind) {
        case ControlKind::checkBox: {
            auto* box = new lf_CheckBox(*this, id, state.rect);
            box->down_box(FL_DOWN_BOX);
            box->clear_visible_focus();
            widget = box;
            break;
        }
        case ControlKind::button: {
            auto* button = new Fl_Button(state.rect.left, state.rect.top, state.rect.width(), state.rect.height());
            button->callback(&lf_FltkWindow::buttonCallback, this);
            button->labelsize(spec().fontSize);
            widget = button;
            break;
        }
        case ControlKind::edit: {
            auto* edit = new lf_Edit(*this, id, state.rect);
            edit->callback(&lf_FltkWindow::editCallback, this);
            edit->textsize(spec().fontSize);
            widget = edit;
            break;
        }
        }
        m_frame->end();
        return widget;
    }

    void applyControl(ControlId id, const ControlState& state)
    {
        auto found = m_widgets.find(id);
        if (found != m_widgets.end() && found->second.kind != state.kind) {
            m_frame->remove(found->second.widget);
            delete found->second.widget;
            m_widgets.erase(found);
            found = m_widgets.end();
        }
        if (found == m_widgets.end()) {
            found = m_widgets.emplace(id, lf_Widget{state.kind, makeWidget(id, state)}).first;
        }
        Fl_Widget* widget = found->second.widget;
        const Rect& r = state.rect;
        if (widget->x() != r.left || widget->y() != r.top || widget->w() != r.width() || widget->h() != r.height()) {
            widget->resize(r.left, r.top, r.width(), r.height());
        }
        if (state.enabled) {
            widget->activate();
        } else {
            widget->deactivate();
        }
        switch (state.kind) {
        case ControlKind::checkBox:
            static_cast<Fl_Check_Button*>(widget)->value(state.checked ? 1 : 0);
            widget->color(lf_colour(m_background));
            break;
        case ControlKind::button:
            widget->copy_label(state.text.c_str());
            break;
        case ControlKind::edit: {
            auto* edit = static_cast<lf_Edit*>(widget);
            if (state.text != edit->value()) {
                edit->value(state.text.c_str());
            }
            edit->color(lf_colour(m_background));
            break;
        }
        }
        widget->redraw();
    }

    void applyProps(const WindowProps& props)
    {
        if (props.title != (m_frame->label() ? m_frame->label() : "")) {
            m_frame->copy_label(props.title.c_str());
        }
        if (props.position.x != m_frame->x() || props.position.y != m_frame->y()) {
            m_frame->position(props.position.x, props.position.y);
        }
        bool becameVisible = false;
        if (props.visible && !m_frame->shown()) {
            showAt(props.position);
            becameVisible = true;
        } else if (!props.visible && m_frame->shown()) {
            m_frame->hide();
        }
        if (m_frame->shown() && (becameVisible || props.topMost != m_topMostApplied)) {
            applyTopMost(props.topMost);
        }
    }

    // Maps the window with its client origin at `wanted`. FLTK's show()
    // creates a new top-level window where a border it assumes (1 pixel at
    // the sides and the bottom, 20 at the top) fits on the screen too, while
    // its own x() and y() keep the asked place until the server reports the
    // move: a window whose client area ended on the screen's last column came
    // back one pixel further left, and was saved so, at every start. The
    // window is put back where it was asked to be; only a client area that
    // would not lie on the screen is moved, and by the least amount.
    void showAt(Point wanted)
    {
        int sx = 0;
        int sy = 0;
        int sw = 0;
        int sh = 0;
        Fl::screen_xywh(sx, sy, sw, sh, wanted.x, wanted.y);
        const Point target = gf_placeOnScreen(wanted, m_frame->w(), m_frame->h(), Rect{sx, sy, sx + sw, sy + sh});
        if (target.x != m_frame->x() || target.y != m_frame->y()) {
            m_frame->position(target.x, target.y);
        }
        m_frame->show();
        const lf_X11& x11 = lf_x11();
        const ::Window xid = fl_xid(m_frame.get());
        if (x11.loaded && fl_display != nullptr && xid != 0) {
            x11.moveWindow(fl_display, xid, target.x, target.y);
            x11.flush(fl_display);
        }
    }

    // No FLTK 1.3 call for this: ask the window manager through the EWMH state.
    void applyTopMost(bool topMost)
    {
        const lf_X11& x11 = lf_x11();
        ::Window xid = fl_xid(m_frame.get());
        if (!x11.loaded || fl_display == nullptr || xid == 0) {
            return;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = xid;
        event.xclient.message_type = x11.internAtom(fl_display, "_NET_WM_STATE", 0);
        event.xclient.format = 32;
        event.xclient.data.l[0] = topMost ? 1 : 0;   // _NET_WM_STATE_ADD / _REMOVE
        event.xclient.data.l[1] = static_cast<long>(x11.internAtom(fl_display, "_NET_WM_STATE_ABOVE", 0));
        event.xclient.data.l[2] = 0;
        event.xclient.data.l[3] = 1;
        x11.sendEvent(fl_display, RootWindow(fl_display, fl_screen), 0,
                      SubstructureRedirectMask | SubstructureNotifyMask, &event);
        x11.flush(fl_display);
        m_topMostApplied = topMost;
    }

    std::unique_ptr<lf_Frame> m_frame;
    std::map<ControlId, lf_Widget> m_widgets;
    std::atomic<bool> m_wakeScheduled{false};
    Rgb m_background{255, 255, 255};
    bool m_topMostApplied = false;
};

void lf_Frame::draw()
{
    if (damage() & ~FL_DAMAGE_CHILD) {
        int cx = 0;
        int cy = 0;
        int cw = w();
        int ch = h();
        fl_clip_box(0, 0, w(), h(), cx, cy, cw, ch);
        m_owner.drawFrame(Rect{cx, cy, cx + cw, cy + ch});
    }
    draw_children();
}

void lf_Frame::resize(int x, int y, int w, int h)
{
    Fl_Double_Window::resize(x, y, w, h);
    m_owner.userMoved(x, y);
}

int lf_Frame::handle(int event)
{
    // Enter that no edit consumed goes nowhere: there is no default button.
    if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
        return 1;
    }
    if (event != FL_PUSH) {
        return Fl_Double_Window::handle(event);
    }
    // A click that no control took (a greyed box, a caption, the background)
    // leaves the keyboard with the edit clicked into before: the keys typed
    // next would change that edit's option. The keyboard goes to the window
    // itself instead, where typing does nothing.
    Fl_Widget* before = Fl::focus();
    const int handled = Fl_Double_Window::handle(event);
    if (before != nullptr && before != this && Fl::focus() == before && !Fl::event_inside(before)) {
        Fl::focus(this);
    }
    return handled;
}

int lf_CheckBox::handle(int event)
{
    switch (event) {
    case FL_PUSH:
    case FL_DRAG:
        return active_r() ? 1 : 0;
    case FL_RELEASE:
        if (active_r() && Fl::event_inside(this)) {
            m_owner.userClicked(m_id);
        }
        return 1;
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        return 0;
    default:
        return Fl_Check_Button::handle(event);
    }
}

int lf_Edit::handle(int event)
{
    // A greyed edit that still holds the keyboard takes no key.
    if (!active_r() && (event == FL_KEYBOARD || event == FL_PASTE)) {
        return 0;
    }
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
        m_owner.userEnter(m_id, value());
        return 1;
    }
    return Fl_Input::handle(event);
}

} // namespace

std::unique_ptr<Window> gf_createFltkWindow()
{
    return std::make_unique<lf_FltkWindow>();
}

} // namespace jvt::platform::ui
