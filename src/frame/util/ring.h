/*
 * Values sit in the slots from m_head on, wrapping at the end of the buffer, and operator[] turns
 * a position counted from the front into a slot. Iterators go through operator[] as well, which
 * hides the wrap from algorithms. Pushes, resize and copies get their room from reserve, the one
 * place that allocates. insert opens its gap by a push at one end, and erase closes its gap before
 * it moves m_head or cuts m_size.
 */
#pragma once
// A double-ended queue of plain values in one contiguous buffer: a ring whose
// capacity (a power of two) doubles when it is full and never shrinks, so a
// queue that keeps about the same length allocates nothing once it has
// grown. It has the members of std::deque that a queue of points needs, with
// random-access iterators; an insert or erase inside moves the elements on
// the shorter side. Values are trivially copyable (moved by assignment).
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>

namespace jvt {

template <class T>
class Ring {
    static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>,
                  "a Ring holds plain values");

    // Holds the ring and a position, not an address, so growth does not invalidate it. After a
    // push or pop at the front, though, the same iterator names a neighbouring value.
    template <bool isConst>
    class Iter {
        using Owner = std::conditional_t<isConst, const Ring, Ring>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<isConst, const T*, T*>;
        using reference = std::conditional_t<isConst, const T&, T&>;

        Iter() = default;
        Iter(Owner* ring, std::size_t i) : m_ring(ring), m_i(i) {}
        // Lets a plain iterator be passed to insert and erase, which take const_iterator.
        operator Iter<true>() const { return Iter<true>(m_ring, m_i); }

        reference operator*() const { return (*m_ring)[m_i]; }
        pointer operator->() const { return &(*m_ring)[m_i]; }
        // A negative n wraps when cast, and the unsigned sum wraps back: position 5 with n = -2
        // gives 3.
        reference operator[](difference_type n) const { return (*m_ring)[m_i + static_cast<std::size_t>(n)]; }
        Iter& operator++() { ++m_i; return *this; }
        Iter operator++(int) { Iter t = *this; ++m_i; return t; }
        Iter& operator--() { --m_i; return *this; }
        Iter operator--(int) { Iter t = *this; --m_i; return t; }
        Iter& operator+=(difference_type n) { m_i += static_cast<std::size_t>(n); return *this; }
        Iter& operator-=(difference_type n) { m_i -= static_cast<std::size_t>(n); return *this; }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b)
        {
            // Cast before subtracting, so the result is negative when a lies before b.
            return static_cast<difference_type>(a.m_i) - static_cast<difference_type>(b.m_i);
        }
        // Only positions are compared, so both iterators must belong to the same ring.
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.m_i <=> b.m_i; }

        std::size_t index() const { return m_i; }

    private:
        Owner* m_ring = nullptr;
        std::size_t m_i = 0;
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    Ring() = default;
    Ring(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    Ring(const Ring& other) { assign(other.begin(), other.end()); }
    // The source is left with the empty state of a new ring and can be filled again.
    Ring(Ring&& other) noexcept { swap(other); }
    Ring& operator=(const Ring& other)
    {
        // assign clears the ring before it reads the source, so copying a ring onto itself must be
        // skipped.
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    Ring& operator=(Ring&& other) noexcept
    {
        // The temporary takes over other's buffer, then carries the old one away and frees it.
        // Moving a ring onto itself keeps its values.
        Ring(std::move(other)).swap(*this);
        return *this;
    }
    Ring& operator=(std::initializer_list<T> values)
    {
        assign(values.begin(), values.end());
        return *this;
    }
    void swap(Ring& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_head, other.m_head);
        std::swap(m_size, other.m_size);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }

    T& operator[](std::size_t i)
    {
        assert(i < m_size);
        // The mask replaces a modulo and works only because the capacity is a power of two: head
        // 6, i 3, capacity 8 gives 9 & 7 = slot 1.
        return m_data[(m_head + i) & (m_capacity - 1)];
    }
    const T& operator[](std::size_t i) const
    {
        assert(i < m_size);
        return m_data[(m_head + i) & (m_capacity - 1)];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_size); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    void push_back(const T& value)
    {
        if (m_size < m_capacity) {   // no growth: value stays where it is
            m_data[(m_head + m_size) & (m_capacity - 1)] = value;
            ++m_size;
            return;
        }
        const T copy = value;   // value may live in this ring
        reserve(m_size + 1);
        m_data[(m_head + m_size) & (m_capacity - 1)] = copy;
        ++m_size;
    }
    void push_front(const T& value)
    {
        // Copied first because value may refer into the buffer that reserve replaces.
        const T copy = value;
        reserve(m_size + 1);
        // Steps back one slot; adding the capacity first keeps the sum from going below zero, so
        // head 0 of 8 becomes 7. reserve has to run before this, as an empty ring may have
        // capacity 0.
        m_head = (m_head + m_capacity - 1) & (m_capacity - 1);
        m_data[m_head] = copy;
        ++m_size;
    }
    void pop_front()
    {
        assert(m_size > 0);
        // The value left behind needs no destruction, being trivially copyable.
        m_head = (m_head + 1) & (m_capacity - 1);
        --m_size;
    }
    void pop_back()
    {
        assert(m_size > 0);
        --m_size;
    }
    void clear()
    {
        m_head = 0;
        m_size = 0;
    }
    // Shorter: the first n kept; longer: default values appended.
    void resize(std::size_t n)
    {
        reserve(n);
        // Slots past the end may hold values popped earlier, so they are overwritten. When
        // shrinking, neither reserve nor this loop does anything.
        for (std::size_t i = m_size; i < n; ++i)
            m_data[(m_head + i) & (m_capacity - 1)] = T{};
        m_size = n;
    }
    // Room for n values without growing again.
    void reserve(std::size_t n)
    {
        if (n <= m_capacity)
            return;
        // Doubling from 8 keeps the capacity a power of two: a request for 20 gives 32.
        std::size_t capacity = m_capacity == 0 ? lf_firstCapacity : m_capacity;
        while (capacity < n)
            capacity *= 2;
        // Allocated before any member changes, so a failed allocation leaves the ring as it was.
        std::unique_ptr<T[]> data(new T[capacity]);
        // Copied in queue order, which unrolls a wrapped ring and is why m_head goes back to 0.
        for (std::size_t i = 0; i < m_size; ++i)
            data[i] = (*this)[i];
        m_data = std::move(data);
        m_capacity = capacity;
        m_head = 0;
    }

    // Before `at`: the values from `at` on move one place back (or those
    // before it one place forward, whichever are fewer).
    iterator insert(const_iterator at, const T& value)
    {
        // The shifts below may overwrite value if it lies in this ring.
        const T copy = value;
        const std::size_t i = at.index();
        assert(i <= m_size);
        // After push_front each old value stands one position higher, so the first i are pulled
        // down. Inserting at 1 of 5 moves one value instead of four.
        if (i < m_size - i) {
            push_front(copy);
            for (std::size_t k = 0; k < i; ++k)
                (*this)[k] = (*this)[k + 1];
        } else {
            push_back(copy);
            // Runs from the back, so each value is read before its position is overwritten.
            for (std::size_t k = m_size - 1; k > i; --k)
                (*this)[k] = (*this)[k - 1];
        }
        (*this)[i] = copy;
        return iterator(this, i);
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const std::size_t i = first.index(), j = last.index();
        assert(i <= j && j <= m_size);
        const std::size_t n = j - i;
        if (n == 0)
            return iterator(this, i);
        // Fewer values lie before the gap, so they slide back over it and the head skips n slots.
        // Erasing positions 2 and 3 of 10 moves values 1 and 0 to 3 and 2, in that order, then
        // advances the head by 2.
        if (i < m_size - j) {
            for (std::size_t k = j; k-- > n;)
                (*this)[k] = (*this)[k - n];
            m_head = (m_head + n) & (m_capacity - 1);
        } else {
            for (std::size_t k = i; k + n < m_size; ++k)
                (*this)[k] = (*this)[k + n];
        }
        m_size -= n;
        // In both branches position i now holds the value that followed the removed range, or is
        // the end.
        return iterator(this, i);
    }

    friend bool operator==(const Ring& a, const Ring& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static constexpr std::size_t lf_firstCapacity = 8;

    template <class It>
    void assign(It first, It last)
    {
        // The range must not lie in this ring, whose size drops to 0 here. It is walked twice,
        // once for its length and once to copy.
        clear();
        reserve(static_cast<std::size_t>(std::distance(first, last)));
        for (; first != last; ++first)
            push_back(*first);
    }

    std::unique_ptr<T[]> m_data;
    // Either 0, with no buffer yet, or a power of two from 8 up; the index mask depends on it.
    std::size_t m_capacity = 0;
    // Slot of the front value, kept below the capacity by the mask.
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

} // namespace jvt
