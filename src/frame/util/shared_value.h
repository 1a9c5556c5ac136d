#pragma once
// A value written by one thread and read by others, always copied whole under
// its own lock, so a reader never sees a half-written value.
#include <mutex>
#include <string>

namespace jvt {

template <typename T>
class SharedValue {
public:
    SharedValue() = default;
    explicit SharedValue(T value) : m_value(std::move(value)) {}

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

protected:
    mutable std::mutex m_mutex;
    T m_value{};
};

// A text field shared between a writing thread and its readers.
class SharedText : public SharedValue<std::string> {
public:
    void clear() { set({}); }
    bool empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_value.empty();
    }
};

} // namespace jvt
