#pragma once
// A text written by one thread and read by others, always copied whole under
// its own lock, so a reader never sees a half-written value.
#include <mutex>
#include <string>

namespace jvt {

class SharedText {
public:
    std::string get() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void set(std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
    }
    void clear() { set({}); }
    bool empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_text.empty();
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

} // namespace jvt
