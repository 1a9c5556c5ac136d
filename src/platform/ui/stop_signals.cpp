// SIGINT and SIGTERM act as the window's close button. The signal handler
// only writes one byte into a pipe; a small watcher thread reads it and asks
// the window to close, which delivers onClose on the window thread.
#include "platform/ui/window_layer.h"

#include "platform/system/report.h"
#include "platform/system/thread_name.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace jvt::platform::ui {

namespace {

// Write end of the live StopSignals' pipe, or -1 for none. It is global because a signal handler
// is given no object to work on.
std::atomic<int> g_stopPipeWrite{-1};

constexpr char g_signalByte = 's';
constexpr char g_endByte = 'q';

extern "C" void lf_onStopSignal(int)
{
    // The handler can interrupt code that is about to read errno, so a failing write must not
    // change it.
    int savedErrno = errno;
    int fd = g_stopPipeWrite.load();
    if (fd >= 0) {
        char byte = g_signalByte;
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

struct StopSignals::State {
    Window* window = nullptr;
    int pipeRead = -1;
    int pipeWrite = -1;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    bool installed = false;
    std::atomic<int> received{0};
    std::thread watcher;
};

StopSignals::StopSignals(Window& window) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.window = &window;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        gf_reportWarning("stop signals: no pipe, Ctrl+C will not close the window");
        return;
    }
    s.pipeRead = fds[0];
    s.pipeWrite = fds[1];
    int expected = -1;
    // Claims the single slot. An object that finds it taken ends with no pipe, watcher or
    // handlers, so its destructor leaves the first one's setup alone.
    if (!g_stopPipeWrite.compare_exchange_strong(expected, s.pipeWrite)) {
        gf_reportWarning("stop signals: already handled elsewhere");
        ::close(s.pipeRead);
        ::close(s.pipeWrite);
        s.pipeRead = s.pipeWrite = -1;
        return;
    }

    s.watcher = std::thread([&s] {
        gf_nameThisThread("stop-signals");
        for (;;) {
            char byte = 0;
            ssize_t got = ::read(s.pipeRead, &byte, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || byte == g_endByte) {
                return;
            }
            // Counted before the request, so onClose already sees this signal in received().
            s.received.fetch_add(1);
            s.window->requestClose();
        }
    });

    // The handlers go in last, when the pipe and its reader are ready to take a signal.
    struct sigaction action {};
    action.sa_handler = lf_onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &s.previousInt);
    ::sigaction(SIGTERM, &action, &s.previousTerm);
    s.installed = true;
}

StopSignals::~StopSignals()
{
    State& s = *m_state;
    // Order matters: the old dispositions return first, then the slot is cleared, and the end byte
    // follows any signal bytes already written, which the watcher still handles before it stops.
    // The pipe is closed only after the join, because the watcher reads from it.
    if (s.installed) {
        ::sigaction(SIGINT, &s.previousInt, nullptr);
        ::sigaction(SIGTERM, &s.previousTerm, nullptr);
    }
    if (s.pipeWrite >= 0) {
        g_stopPipeWrite.store(-1);
        char byte = g_endByte;
        [[maybe_unused]] ssize_t written = ::write(s.pipeWrite, &byte, 1);
    }
    if (s.watcher.joinable()) {
        s.watcher.join();
    }
    if (s.pipeRead >= 0) {
        ::close(s.pipeRead);
    }
    if (s.pipeWrite >= 0) {
        ::close(s.pipeWrite);
    }
}

int StopSignals::received() const
{
    return m_state->received.load();
}

} // namespace jvt::platform::ui
