#pragma once
// The headless window: runs the same window code without a display. It keeps
// the control states of the model, records what each paint drew, and lets a
// test act as the user (click, type, Enter, close button). The message loop
// runs either synchronously (pump) or on a thread of its own.
#include "platform/ui/window_model.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace jvt::platform::ui {

enum class DrawKind { fill, line, text };

struct DrawOp {
    DrawKind kind = DrawKind::fill;
    Rect rect;          // fill: the rectangle; line: (x1, y1, x2, y2) as left, top, right, bottom
    int x = 0;          // text: top-left corner
    int y = 0;
    std::string text;
    Rgb colour;
};

struct PaintFrame {
    Rect clip;                   // the invalidated area this paint was for
    std::vector<DrawOp> ops;     // in drawing order
    // The first text op whose text contains the given text, or null.
    const DrawOp* findText(std::string_view part) const;
    // All text ops drawn in the given rectangle (by their top-left corner).
    std::vector<DrawOp> textsIn(const Rect& area) const;
    // The colour of the last fill covering the point, if any.
    std::optional<Rgb> fillColourAt(int x, int y) const;
};

class HeadlessWindow : public ModelWindow {
public:
    HeadlessWindow();
    ~HeadlessWindow() override;

    bool create(const WindowSpec& spec, WindowHandler& handler) override;
    void show() override;
    int run() override;
    Backend backend() const override { return Backend::headless; }
    void invalidate(const Rect& rect) override;

    // ---- running the loop's work ----
    // Does the pending work now on the calling thread (as the window thread),
    // until nothing is left (at most `rounds` steps). Returns the steps done.
    int pump(int rounds = 100);
    // Runs run() on a thread of its own; joinLoop() waits for its end (after
    // quit) and gives the code.
    void startLoopThread();
    int joinLoop();
    // Blocks until the loop thread has nothing left to do and waits for work.
    void waitUntilIdle();
    // Blocks until at least `count` paints were recorded.
    void waitForPaints(std::size_t count);

    // ---- acting as the user (any thread) ----
    void click(ControlId id);
    void typeText(ControlId id, const std::string& text);   // replaces the edit's text
    void pressEnter(ControlId id);
    void typeAndEnter(ControlId id, const std::string& text);
    void pressClose();

    // ---- what happened ----
    // The last g_keptFrames paints, or as many as setKeptFrames asked for (a
    // long headless run must not grow with every paint, and what it keeps is
    // filled within its first minutes); paintCount() counts them all.
    static constexpr std::size_t g_keptFrames = 32;
    void setKeptFrames(std::size_t count);
    std::vector<PaintFrame> frames() const;
    std::optional<PaintFrame> lastFrame() const;
    std::size_t paintCount() const;
    // The invalidate() calls since the last take, in order: at least the last
    // g_keptInvalidations of them (a run that never takes them must not grow).
    static constexpr std::size_t g_keptInvalidations = 1024;
    std::vector<Rect> takeInvalidations();
    WindowProps props() const;

protected:
    void wake() override;
    void applyChanges(const PendingChanges& changes) override;
    void paintArea(const Rect& area) override;

private:
    mutable std::mutex m_recordMutex;
    std::condition_variable m_recordCv;
    std::deque<PaintFrame> m_frames;
    std::size_t m_keptFrames = g_keptFrames;
    std::size_t m_paintCount = 0;
    std::vector<Rect> m_invalidations;
    WindowProps m_applied;

    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCv;
    bool m_woken = false;
    bool m_loopWaiting = false;
    std::thread m_loopThread;
    int m_loopCode = 0;
};

// Text metrics of the headless font: a fixed width per character.
TextExtent gf_headlessTextExtent(std::string_view utf8, int fontSize);

} // namespace jvt::platform::ui
