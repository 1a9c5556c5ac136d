/*
 * Runs the window model without a display: each paint becomes a list of draw operations in a
 * bounded queue, and the loop sleeps on a condition variable. Work queued in the model ends in
 * wake(), after which run() or pump() calls processPending(), and that calls back into
 * applyChanges() and paintArea(). m_recordMutex guards what was recorded, while m_wakeMutex guards
 * the flags for sleeping and idling. create() must come first, because it hands the model the spec
 * and handler that painting needs.
 */
#include "platform/ui/headless_backend.h"

#include "platform/system/thread_name.h"

#include <algorithm>

namespace jvt::platform::ui {

namespace {

class lf_RecordingPainter : public Painter {
public:
    lf_RecordingPainter(PaintFrame& frame, int fontSize) : m_frame(frame), m_fontSize(fontSize) {}

    void fillRect(const Rect& rect, Rgb colour) override
    {
        m_frame.ops.push_back(DrawOp{DrawKind::fill, rect, 0, 0, {}, colour});
    }
    void line(int x1, int y1, int x2, int y2, Rgb colour) override
    {
        m_frame.ops.push_back(DrawOp{DrawKind::line, Rect{x1, y1, x2, y2}, 0, 0, {}, colour});
    }
    void text(int x, int y, std::string_view utf8, Rgb colour) override
    {
        m_frame.ops.push_back(DrawOp{DrawKind::text, {}, x, y, std::string(utf8), colour});
    }
    TextExtent textExtent(std::string_view utf8) override { return gf_headlessTextExtent(utf8, m_fontSize); }
    Rect clip() const override { return m_frame.clip; }

private:
    PaintFrame& m_frame;
    int m_fontSize;
};

} // namespace

TextExtent gf_headlessTextExtent(std::string_view utf8, int fontSize)
{
    int characters = 0;
    for (unsigned char c : utf8) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a two-byte
        // letter counts once.
        if ((c & 0xC0) != 0x80) {
            ++characters;
        }
    }
    // Takes 7/12 of the font size, rounded to nearest: size 12 gives 90 / 12 = 7 and size 10 gives
    // 76 / 12 = 6. Three characters at size 12 thus measure 21 by 15.
    int perCharacter = (fontSize * 7 + 6) / 12;
    return TextExtent{characters * perCharacter, fontSize + fontSize / 4};
}

// ---- recorded frames ----

const DrawOp* PaintFrame::findText(std::string_view part) const
{
    // The result points into ops, so it lasts only as long as this frame and its list stay
    // unchanged; an empty part matches the first text op.
    for (const DrawOp& op : ops) {
        if (op.kind == DrawKind::text && op.text.find(part) != std::string::npos) {
            return &op;
        }
    }
    return nullptr;
}

std::vector<DrawOp> PaintFrame::textsIn(const Rect& area) const
{
    std::vector<DrawOp> found;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawKind::text && area.contains(op.x, op.y)) {
            found.push_back(op);
        }
    }
    return found;
}

std::optional<Rgb> PaintFrame::fillColourAt(int x, int y) const
{
    std::optional<Rgb> colour;
    // The scan runs to the end because a later fill covers an earlier one; lines and text are
    // ignored.
    for (const DrawOp& op : ops) {
        if (op.kind == DrawKind::fill && op.rect.contains(x, y)) {
            colour = op.colour;
        }
    }
    return colour;
}

// ---- the window ----

HeadlessWindow::HeadlessWindow() = default;

HeadlessWindow::~HeadlessWindow()
{
    if (m_loopThread.joinable()) {
        quit(0);
        m_loopThread.join();
    }
}

bool HeadlessWindow::create(const WindowSpec& spec, WindowHandler& handler)
{
    startCreate(spec, handler);
    handler.onCreate(*this);
    return true;
}

void HeadlessWindow::show()
{
    setVisibleFlag(true);
    invalidateAll();
}

void HeadlessWindow::invalidate(const Rect& rect)
{
    {
        std::lock_guard lock(m_recordMutex);
        // Trims in bulk rather than on each call: at 2048 entries the oldest 1025 go, and the push
        // below brings the 1023 left to 1024.
        if (m_invalidations.size() >= 2 * g_keptInvalidations)
            m_invalidations.erase(m_invalidations.begin(),
                                  m_invalidations.end() - static_cast<std::ptrdiff_t>(g_keptInvalidations) + 1);
        m_invalidations.push_back(rect);
    }
    ModelWindow::invalidate(rect);
}

void HeadlessWindow::wake()
{
    {
        // Setting the flag under the lock keeps a wake-up from slipping between the loop's check
        // of m_woken and its wait.
        std::lock_guard lock(m_wakeMutex);
        m_woken = true;
    }
    m_wakeCv.notify_all();
}

void HeadlessWindow::applyChanges(const PendingChanges& changes)
{
    if (changes.props) {
        std::lock_guard lock(m_recordMutex);
        m_applied = *changes.props;
    }
}

void HeadlessWindow::paintArea(const Rect& area)
{
    PaintFrame frame;
    frame.clip = area;
    lf_RecordingPainter painter(frame, spec().fontSize);
    // Painting happens on a local frame with no record lock held, so onPaint may call frames() or
    // invalidate(), which take it.
    paintWith(painter);
    {
        std::lock_guard lock(m_recordMutex);
        m_frames.push_back(std::move(frame));
        while (m_frames.size() > m_keptFrames) {
            m_frames.pop_front();
        }
        ++m_paintCount;
    }
    m_recordCv.notify_all();
}

int HeadlessWindow::pump(int rounds)
{
    int done = 0;
    // A result equal to rounds may mean that work is left, for example when onPaint invalidates
    // again each time.
    while (done < rounds && processPending()) {
        ++done;
    }
    return done;
}

int HeadlessWindow::run()
{
    for (;;) {
        while (processPending()) {
            if (quitRequested()) {
                break;
            }
        }
        if (quitRequested()) {
            break;
        }
        // The model is changed before wake() sets m_woken, so work that came in after the last
        // processPending() shows here and sends the loop round again instead of to sleep.
        std::unique_lock lock(m_wakeMutex);
        if (!m_woken) {
            m_loopWaiting = true;
            m_wakeCv.notify_all();
            m_wakeCv.wait(lock, [this] { return m_woken; });
            m_loopWaiting = false;
        }
        m_woken = false;
    }
    {
        std::lock_guard lock(m_wakeMutex);
        m_loopWaiting = false;
    }
    m_wakeCv.notify_all();
    return takeQuit();
}

void HeadlessWindow::startLoopThread()
{
    m_loopThread = std::thread([this] {
        gf_nameThisThread("window");
        m_loopCode = run();
    });
}

int HeadlessWindow::joinLoop()
{
    if (m_loopThread.joinable()) {
        m_loopThread.join();
    }
    return m_loopCode;
}

void HeadlessWindow::waitUntilIdle()
{
    std::unique_lock lock(m_wakeMutex);
    // m_loopWaiting stays true until the woken loop gets the lock back, so m_woken must be tested
    // too, or a call just after post() could return early.
    m_wakeCv.wait(lock, [this] { return m_loopWaiting && !m_woken; });
}

void HeadlessWindow::waitForPaints(std::size_t count)
{
    std::unique_lock lock(m_recordMutex);
    m_recordCv.wait(lock, [this, count] { return m_paintCount >= count; });
}

// ---- the user ----

void HeadlessWindow::click(ControlId id)
{
    inputClick(id);
}

void HeadlessWindow::typeText(ControlId id, const std::string& text)
{
    inputText(id, text);
}

void HeadlessWindow::pressEnter(ControlId id)
{
    inputEnter(id);
}

void HeadlessWindow::typeAndEnter(ControlId id, const std::string& text)
{
    // The text goes into the model first, so onEditEnter reads the new value.
    inputText(id, text);
    inputEnter(id);
}

void HeadlessWindow::pressClose()
{
    requestClose();
}

// ---- records ----

void HeadlessWindow::setKeptFrames(std::size_t count)
{
    std::lock_guard lock(m_recordMutex);
    m_keptFrames = std::max<std::size_t>(count, 1);
    while (m_frames.size() > m_keptFrames)
        m_frames.pop_front();
}

std::vector<PaintFrame> HeadlessWindow::frames() const
{
    std::lock_guard lock(m_recordMutex);
    return {m_frames.begin(), m_frames.end()};
}

std::optional<PaintFrame> HeadlessWindow::lastFrame() const
{
    std::lock_guard lock(m_recordMutex);
    if (m_frames.empty()) {
        return std::nullopt;
    }
    return m_frames.back();
}

std::size_t HeadlessWindow::paintCount() const
{
    std::lock_guard lock(m_recordMutex);
    return m_paintCount;
}

std::vector<Rect> HeadlessWindow::takeInvalidations()
{
    std::lock_guard lock(m_recordMutex);
    std::vector<Rect> taken;
    taken.swap(m_invalidations);
    return taken;
}

WindowProps HeadlessWindow::props() const
{
    std::lock_guard lock(m_recordMutex);
    return m_applied;
}

} // namespace jvt::platform::ui
