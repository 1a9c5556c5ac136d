/*
 * Holds the window's state behind m_mutex and turns calls from other threads into work for the
 * window thread. Setters change the model, mark what changed and call wake(), while clicks, Enter,
 * posts and close requests join one event queue. processPending() then drains this in steps,
 * handing copied changes to applyChanges(), events to the handler and the merged dirty area to
 * paintArea(). The lock is released before wake(), the backend hooks and the handler are called,
 * so a handler may call back into the model.
 */
#include "platform/ui/window_model.h"

#include <algorithm>
#include <utility>

namespace jvt::platform::ui {

Rect gf_unionRect(const Rect& a, const Rect& b)
{
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    // The bounding box also covers any gap: areas spanning 0 to 10 and 100 to 110 from left to
    // right give 0 to 110.
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// ---- window properties ----

void ModelWindow::markProps()
{
    // The caller must hold m_mutex; this does not lock or wake.
    m_propsChanged = true;
}

void ModelWindow::hide()
{
    {
        std::lock_guard lock(m_mutex);
        m_props.visible = false;
        markProps();
    }
    wake();
}

void ModelWindow::setVisibleFlag(bool visible)
{
    {
        std::lock_guard lock(m_mutex);
        m_props.visible = visible;
        markProps();
    }
    wake();
}

bool ModelWindow::isVisible() const
{
    std::lock_guard lock(m_mutex);
    return m_props.visible;
}

void ModelWindow::setTitle(const std::string& title)
{
    {
        std::lock_guard lock(m_mutex);
        m_props.title = title;
        markProps();
    }
    wake();
}

Point ModelWindow::position() const
{
    std::lock_guard lock(m_mutex);
    return m_props.position;
}

void ModelWindow::setPosition(int x, int y)
{
    {
        std::lock_guard lock(m_mutex);
        m_props.position = Point{x, y};
        markProps();
    }
    wake();
}

void ModelWindow::setTopMost(bool topMost)
{
    {
        std::lock_guard lock(m_mutex);
        m_props.topMost = topMost;
        markProps();
    }
    wake();
}

bool ModelWindow::isTopMost() const
{
    std::lock_guard lock(m_mutex);
    return m_props.topMost;
}

void ModelWindow::setControlBackground(Rgb colour)
{
    {
        std::lock_guard lock(m_mutex);
        m_props.controlBackground = colour;
        markProps();
        // Every control is drawn on the background: re-apply them all.
        for (const auto& entry : m_controls) {
            m_changedControls.insert(entry.first);
        }
    }
    wake();
}

void ModelWindow::startCreate(const WindowSpec& spec, WindowHandler& handler)
{
    std::lock_guard lock(m_mutex);
    m_spec = spec;
    m_handler = &handler;
    m_props.title = spec.title;
    m_props.position = Point{spec.x, spec.y};
    // No wake() is needed here: the flag stays set until the first processPending() applies the
    // title and position.
    m_propsChanged = true;
}

// ---- controls ----

void ModelWindow::addControl(ControlId id, ControlState state)
{
    {
        std::lock_guard lock(m_mutex);
        // An existing id loses its old state entirely, including typed text and a disabled flag,
        // since the add functions pass in enabled controls.
        m_controls[id] = std::move(state);
        m_changedControls.insert(id);
    }
    wake();
}

void ModelWindow::addCheckBox(ControlId id, const Rect& rect, bool checked)
{
    addControl(id, ControlState{ControlKind::checkBox, rect, true, checked, {}});
}

void ModelWindow::addButton(ControlId id, const Rect& rect, const std::string& caption)
{
    addControl(id, ControlState{ControlKind::button, rect, true, false, caption});
}

void ModelWindow::addEdit(ControlId id, const Rect& rect)
{
    addControl(id, ControlState{ControlKind::edit, rect, true, false, {}});
}

// Runs change under m_mutex, so it must not call the window's own locking methods. When it returns
// false nothing is marked and the loop is not woken; an unknown id ends the same way.
template <class F>
void ModelWindow::changeControl(ControlId id, F&& change)
{
    {
        std::lock_guard lock(m_mutex);
        auto found = m_controls.find(id);
        if (found == m_controls.end()) {
            return;
        }
        if (!change(found->second)) {
            return;
        }
        m_changedControls.insert(id);
    }
    wake();
}

bool ModelWindow::hasControl(ControlId id) const
{
    std::lock_guard lock(m_mutex);
    return m_controls.count(id) != 0;
}

void ModelWindow::setEnabled(ControlId id, bool enabled)
{
    changeControl(id, [enabled](ControlState& state) {
        if (state.enabled == enabled) {
            return false;
        }
        state.enabled = enabled;
        return true;
    });
}

bool ModelWindow::isEnabled(ControlId id) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_controls.find(id);
    return found != m_controls.end() && found->second.enabled;
}

void ModelWindow::setChecked(ControlId id, bool checked)
{
    changeControl(id, [checked](ControlState& state) {
        if (state.kind != ControlKind::checkBox || state.checked == checked) {
            return false;
        }
        state.checked = checked;
        return true;
    });
}

bool ModelWindow::isChecked(ControlId id) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_controls.find(id);
    return found != m_controls.end() && found->second.checked;
}

void ModelWindow::setText(ControlId id, const std::string& text)
{
    // Always re-applied, even when equal: the toolkit's widget may hold typed
    // text that the model has not seen yet.
    changeControl(id, [&text](ControlState& state) {
        if (state.kind == ControlKind::checkBox) {
            return false;
        }
        state.text = text;
        return true;
    });
}

std::string ModelWindow::text(ControlId id) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_controls.find(id);
    return found == m_controls.end() ? std::string() : found->second.text;
}

std::optional<ControlState> ModelWindow::control(ControlId id) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_controls.find(id);
    if (found == m_controls.end()) {
        return std::nullopt;
    }
    return found->second;
}

// ---- repaint, messages, quit ----

void ModelWindow::invalidate(const Rect& rect)
{
    if (rect.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_dirty = m_dirty ? gf_unionRect(*m_dirty, rect) : rect;
    }
    wake();
}

void ModelWindow::invalidateAll()
{
    Rect all;
    {
        std::lock_guard lock(m_mutex);
        // The size is copied under the lock and used after it, because invalidate() locks m_mutex
        // itself.
        all = Rect{0, 0, m_spec.clientWidth, m_spec.clientHeight};
    }
    invalidate(all);
}

std::optional<Rect> ModelWindow::pendingPaint() const
{
    std::lock_guard lock(m_mutex);
    return m_dirty;
}

void ModelWindow::pushEvent(const WindowEvent& event)
{
    {
        std::lock_guard lock(m_mutex);
        // The order holds across kinds: a click made before a post() is delivered before it.
        m_events.push_back(event);
    }
    wake();
}

void ModelWindow::post(unsigned message)
{
    pushEvent(WindowEvent{EventKind::appMessage, 0, message});
}

void ModelWindow::requestClose()
{
    pushEvent(WindowEvent{EventKind::close, 0, 0});
}

void ModelWindow::quit(int code)
{
    {
        std::lock_guard lock(m_mutex);
        m_quitCode = code;
        m_quit.store(true);
    }
    wake();
}

int ModelWindow::takeQuit()
{
    std::lock_guard lock(m_mutex);
    // Clearing the request lets run() be called again; events not yet delivered stay queued for
    // it.
    m_quit.store(false);
    return m_quitCode;
}

// ---- input ----

void ModelWindow::inputClick(ControlId id)
{
    {
        std::lock_guard lock(m_mutex);
        auto found = m_controls.find(id);
        // The enabled test happens at the click. A control disabled after that still delivers the
        // queued command.
        if (found == m_controls.end() || !found->second.enabled ||
            found->second.kind == ControlKind::edit) {
            return;
        }
        m_events.push_back(WindowEvent{EventKind::command, id, 0});
    }
    wake();
}

void ModelWindow::inputEnter(ControlId id)
{
    {
        std::lock_guard lock(m_mutex);
        auto found = m_controls.find(id);
        if (found == m_controls.end() || !found->second.enabled ||
            found->second.kind != ControlKind::edit) {
            return;
        }
        m_events.push_back(WindowEvent{EventKind::editEnter, id, 0});
    }
    wake();
}

void ModelWindow::inputText(ControlId id, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    auto found = m_controls.find(id);
    if (found == m_controls.end() || !found->second.enabled ||
        found->second.kind != ControlKind::edit) {
        return;
    }
    // Neither marked as changed nor woken for: the text came from the edit itself, and marking it
    // would send it back there.
    found->second.text = text;
}

void ModelWindow::inputMoved(int x, int y)
{
    std::lock_guard lock(m_mutex);
    // Not marked as changed either, or the backend would be told to move the window to where it
    // already is.
    m_props.position = Point{x, y};
}

// ---- the window thread's step ----

bool ModelWindow::hasPendingWork() const
{
    std::lock_guard lock(m_mutex);
    // Looks at the same four sources that processPending() drains; a quit request is not among
    // them.
    return !m_changedControls.empty() || m_propsChanged || !m_events.empty() || m_dirty.has_value();
}

namespace {

// The caller must hold the lock that guards these arguments. States are copied so that they can be
// applied after it is released, and as changed is a set, ten setText() calls on one id give one
// entry with the last text.
PendingChanges lf_takeChanges(std::map<ControlId, ControlState>& controls, std::set<ControlId>& changed,
                              WindowProps& props, bool& propsChanged)
{
    PendingChanges taken;
    for (ControlId id : changed) {
        auto found = controls.find(id);
        if (found != controls.end()) {
            taken.controls.emplace_back(id, found->second);
        }
    }
    changed.clear();
    if (propsChanged) {
        taken.props = props;
        propsChanged = false;
    }
    return taken;
}

} // namespace

bool ModelWindow::processPending()
{
    bool didWork = false;
    auto applyTaken = [this, &didWork] {
        PendingChanges changes;
        {
            std::lock_guard lock(m_mutex);
            changes = lf_takeChanges(m_controls, m_changedControls, m_props, m_propsChanged);
        }
        if (!changes.controls.empty() || changes.props) {
            didWork = true;
            applyChanges(changes);
        }
    };

    // Controls and properties set before this step reach the backend before the handler hears of
    // any event.
    applyTaken();

    std::deque<WindowEvent> events;
    {
        std::lock_guard lock(m_mutex);
        // Taking the whole queue means that events posted by a callback wait for the next step, so
        // a handler that keeps posting cannot hold off the paint.
        events.swap(m_events);
    }
    WindowHandler* target = m_handler;
    for (const WindowEvent& event : events) {
        didWork = true;
        // Without a handler the events are dropped, but still count as work done.
        if (target == nullptr) {
            continue;
        }
        switch (event.kind) {
        case EventKind::appMessage: target->onAppMessage(*this, event.message); break;
        case EventKind::command: target->onCommand(*this, event.id); break;
        case EventKind::editEnter: target->onEditEnter(*this, event.id); break;
        case EventKind::close: target->onClose(*this); break;
        }
    }

    // Repeated so that what the callbacks changed is applied before the paint below.
    applyTaken();

    std::optional<Rect> dirty;
    {
        std::lock_guard lock(m_mutex);
        // Emptied before painting, so an invalidate() from onPaint starts a new area for the next
        // step instead of being lost.
        dirty.swap(m_dirty);
    }
    if (dirty) {
        didWork = true;
        paintArea(*dirty);
    }
    return didWork;
}

void ModelWindow::paintWith(Painter& painter)
{
    if (m_handler != nullptr) {
        m_handler->onPaint(*this, painter);
    }
}

} // namespace jvt::platform::ui
