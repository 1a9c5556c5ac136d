/*
 * Collects text messages from several threads in one mutex-guarded list, unless a thread has set
 * its own vector, which it fills without the lock.
 */
#include "stands/scan_messages.h"

#include <mutex>

namespace jvt {

namespace {

std::mutex lf_mutex;
std::vector<std::string> lf_messages;
thread_local std::vector<std::string>* lf_threadSink = nullptr;

} // namespace

void gf_addScanMessage(const std::string& text)
{
    if (lf_threadSink) {
        lf_threadSink->push_back(text);
        return;
    }
    std::lock_guard lock(lf_mutex);
    lf_messages.push_back(text);
}

void gf_addScanMessages(const std::vector<std::string>& texts)
{
    std::lock_guard lock(lf_mutex);
    lf_messages.insert(lf_messages.end(), texts.begin(), texts.end());
}

void gf_resetScanMessages(std::size_t room)
{
    std::lock_guard lock(lf_mutex);
    lf_messages.clear();
    lf_messages.reserve(room);
}

std::vector<std::string> gf_takeScanMessages()
{
    std::lock_guard lock(lf_mutex);
    std::vector<std::string> taken = std::move(lf_messages);
    // A moved-from vector is valid but its content is unspecified, so only this makes the list
    // surely empty.
    lf_messages.clear();
    return taken;
}

ScanMessageSink::ScanMessageSink(std::vector<std::string>& sink) : m_previous(lf_threadSink) { lf_threadSink = &sink; }

// Puts back the sink found at construction, so nested sinks must end in reverse order, on their
// own thread.
ScanMessageSink::~ScanMessageSink() { lf_threadSink = m_previous; }

} // namespace jvt
