#pragma once
// The layer's own model of the window, shared by both backends: control
// states, pending events, the pending repaint and the window's properties,
// all under one lock. Any thread changes it; the window thread takes the
// changes, applies them to the toolkit and delivers the events.
#include "platform/ui/window_layer.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace jvt::platform::ui {

struct ControlState {
    ControlKind kind = ControlKind::checkBox;
    Rect rect;
    bool enabled = true;
    bool checked = false;
    std::string text;
};

enum class EventKind { appMessage, command, editEnter, close };

struct WindowEvent {
    EventKind kind = EventKind::appMessage;
    ControlId id = 0;
    unsigned message = 0;
    bool operator==(const WindowEvent&) const = default;
};

struct WindowProps {
    std::string title;
    Point position;
    bool visible = false;
    bool topMost = false;
    Rgb controlBackground{255, 255, 255};
};

// What the window thread takes from the model in one step.
struct PendingChanges {
    std::vector<std::pair<ControlId, ControlState>> controls;  // added or changed
    std::optional<WindowProps> props;                          // when any property changed
};

// Implements every Window operation that only touches the model; a backend
// adds create/show/run and the hooks below.
class ModelWindow : public Window {
public:
    ModelWindow() = default;

    void hide() override;
    bool isVisible() const override;
    void setTitle(const std::string& title) override;
    Point position() const override;
    void setPosition(int x, int y) override;
    void setTopMost(bool topMost) override;
    bool isTopMost() const override;

    void addCheckBox(ControlId id, const Rect& rect, bool checked) override;
    void addButton(ControlId id, const Rect& rect, const std::string& caption) override;
    void addEdit(ControlId id, const Rect& rect) override;
    bool hasControl(ControlId id) const override;
    void setEnabled(ControlId id, bool enabled) override;
    bool isEnabled(ControlId id) const override;
    void setChecked(ControlId id, bool checked) override;
    bool isChecked(ControlId id) const override;
    void setText(ControlId id, const std::string& text) override;
    std::string text(ControlId id) const override;
    void setControlBackground(Rgb colour) override;

    void invalidate(const Rect& rect) override;
    void invalidateAll() override;
    void post(unsigned message) override;
    void requestClose() override;
    void quit(int code) override;

    // A copy of one control's state (tests and backends).
    std::optional<ControlState> control(ControlId id) const;
    // The repaint still pending, if any.
    std::optional<Rect> pendingPaint() const;

protected:
    // Called after any change that the window thread must see; any thread,
    // never under the model's lock.
    virtual void wake() = 0;
    // Window thread: make the toolkit match these changes.
    virtual void applyChanges(const PendingChanges& changes) = 0;
    // Window thread: repaint the area (the backend calls paintWith, now or later).
    virtual void paintArea(const Rect& area) = 0;

    // Window thread: take and apply changes, deliver queued events, apply what
    // the handlers changed, then hand the pending repaint to paintArea.
    // Returns true when anything was done.
    bool processPending();
    // Calls the handler's onPaint with this painter (window thread).
    void paintWith(Painter& painter);

    // Input from the user, as the toolkit reports it (any thread). Clicks and
    // Enter on a disabled or missing control raise nothing.
    void inputClick(ControlId id);
    void inputEnter(ControlId id);
    // Text typed into an edit: the model follows it without re-applying it.
    void inputText(ControlId id, const std::string& text);
    // The toolkit moved the window (the user dragged it).
    void inputMoved(int x, int y);

    bool hasPendingWork() const;
    void startCreate(const WindowSpec& spec, WindowHandler& handler);
    void setVisibleFlag(bool visible);
    WindowHandler* handler() const { return m_handler; }
    const WindowSpec& spec() const { return m_spec; }
    bool quitRequested() const { return m_quit.load(); }
    // Clears the quit request and gives its code (end of run()).
    int takeQuit();

    mutable std::mutex m_mutex;

private:
    void addControl(ControlId id, ControlState state);
    template <class F>
    void changeControl(ControlId id, F&& change);
    void pushEvent(const WindowEvent& event);
    void markProps();

    WindowHandler* m_handler = nullptr;
    WindowSpec m_spec;
    std::map<ControlId, ControlState> m_controls;
    std::set<ControlId> m_changedControls;
    WindowProps m_props;
    bool m_propsChanged = false;
    std::deque<WindowEvent> m_events;
    std::optional<Rect> m_dirty;
    std::atomic<bool> m_quit{false};
    int m_quitCode = 0;
};

} // namespace jvt::platform::ui
