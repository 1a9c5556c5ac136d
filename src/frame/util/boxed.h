#pragma once
// A large value kept on the heap, made (value-initialised) when it is first
// asked for, so a record that seldom needs it stays small. Copies copy the
// value; reset() gives it its first value again without giving the memory
// back (nothing is done while nothing was made).
#include <memory>

namespace jvt {

template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;

    T& get()
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    // The value as made, or nullptr before it is first asked for.
    const T* find() const { return m_value.get(); }
    void reset()
    {
        if (m_value)
            *m_value = T{};
    }

private:
    std::unique_ptr<T> m_value;
};

} // namespace jvt
