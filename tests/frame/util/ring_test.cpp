/*
 * Checks a ring buffer against known results. A seeded random run holds it next to a std::deque,
 * and fixed scenarios cover what chance may miss: single inserts and erases across the buffer's
 * wrap, a ring's own element passed back to it while it grows, and copying and moving. The random
 * run numbers its points, so a lost, doubled or misplaced value shows up as a difference in the
 * ids. The tests share only the Point type and the id helper.
 */
#include "frame/util/ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <random>
#include <vector>

namespace {

using jvt::Ring;

// The zero defaults matter to resize: values it adds must equal the ones std::deque adds, with id
// 0 and x 0.
struct Point {
    int id = 0;
    double x = 0;
    bool operator==(const Point&) const = default;
};

// Walks the ring with its iterators, so the ids come in logical order from front to back, wherever
// the values lie in the buffer.
template <class R>
std::vector<int> lf_ids(const R& r)
{
    std::vector<int> out;
    for (const Point& p : r)
        out.push_back(p.id);
    return out;
}

// Every operation the track uses, drawn at random and done on a ring and on a
// std::deque side by side: both hold the same values after each, across the
// wrap of the buffer's end and every growth.
TEST(RingTest, DoesWhatADequeDoesAcrossWrapsAndGrowth)
{
    // The seed is fixed and the standard defines this generator's sequence, so a failing round and
    // step can be reached again.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        Ring<Point> ring;
        std::deque<Point> deque;
        int next = 0;
        for (int step = 0; step < 400; ++step) {
            const int op = static_cast<int>(random() % 10);
            const Point p{next, next * 0.5};
            ++next;
            // Ranges from 0 to the size inclusive, so an insert can also land at the end. It is
            // drawn before the switch because both insert and erase need it.
            const auto at = deque.empty() ? 0 : static_cast<std::ptrdiff_t>(random() % (deque.size() + 1));
            switch (op) {
            case 0: case 1: case 2:
                ring.push_back(p);
                deque.push_back(p);
                break;
            case 3:
                ring.push_front(p);
                deque.push_front(p);
                break;
            case 4: case 5:
                // Popping an empty std::deque is undefined, so the deque's size guards both
                // containers.
                if (!deque.empty()) {
                    ring.pop_front();
                    deque.pop_front();
                }
                break;
            case 6:
                if (!deque.empty()) {
                    ring.pop_back();
                    deque.pop_back();
                }
                break;
            case 7:
                ring.insert(ring.begin() + at, p);
                deque.insert(deque.begin() + at, p);
                break;
            case 8:
                // A position equal to the size has nothing to erase. The count of 0 to 3 is cut to
                // what is left: with size 5, position 4 and a draw of 3, one value goes. A count
                // of 0 must leave all as it is and still return the position.
                if (at < static_cast<std::ptrdiff_t>(deque.size())) {
                    const auto n = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(random() % 4),
                                                            static_cast<std::ptrdiff_t>(deque.size()) - at);
                    const auto r = ring.erase(ring.begin() + at, ring.begin() + at + n);
                    deque.erase(deque.begin() + at, deque.begin() + at + n);
                    ASSERT_EQ(r - ring.begin(), at);
                }
                break;
            case 9:
                // Only one draw in eight resizes, as a resize may cut the ring down to nothing.
                // The new size lies between 0 and two more than the old one.
                if (random() % 8 == 0) {
                    const std::size_t n = random() % (deque.size() + 3);
                    ring.resize(n);
                    deque.resize(n);
                }
                break;
            }
            ASSERT_EQ(ring.size(), deque.size()) << "round " << round << " step " << step;
            // The form with four iterators also compares the lengths, so neither range is read
            // past its end.
            ASSERT_TRUE(std::equal(ring.begin(), ring.end(), deque.begin(), deque.end()))
                << "round " << round << " step " << step;
            if (!deque.empty()) {
                ASSERT_EQ(ring.front(), deque.front());
                ASSERT_EQ(ring.back(), deque.back());
            }
        }
        ASSERT_TRUE(std::equal(ring.rbegin(), ring.rend(), deque.rbegin(), deque.rend()));
    }
}

TEST(RingTest, InsertsAndErasesASingleValueInsideAWrappedBuffer)
{
    Ring<Point> ring;
    for (int i = 0; i < 8; ++i)
        ring.push_back({i, 0});
    // Ids 0 to 4 leave and 8 to 12 arrive. The size only goes from 8 to 7 and back, so the
    // capacity must stay 8.
    for (int i = 0; i < 5; ++i) {   // the head near the buffer's end, the values wrapped over it
        ring.pop_front();
        ring.push_back({8 + i, 0});
    }
    ASSERT_EQ(ring.capacity(), 8u);
    EXPECT_EQ(lf_ids(ring), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    ring.erase(ring.begin() + 1);   // near the front
    // With 6 gone the ids are 5, 7, 8, 9, 10, 11, 12, so place 5 is now id 11.
    ring.erase(ring.begin() + 5);   // near the back
    EXPECT_EQ(lf_ids(ring), (std::vector<int>{5, 7, 8, 9, 10, 12}));
    ring.insert(ring.begin() + 1, {100, 0});
    ring.insert(ring.end() - 1, {101, 0});
    EXPECT_EQ(lf_ids(ring), (std::vector<int>{5, 100, 7, 8, 9, 10, 101, 12}));
    EXPECT_EQ(ring.capacity(), 8u);   // no growth while it fits
    ring.insert(ring.begin() + 4, {102, 0});   // the ninth: grows, order kept
    EXPECT_EQ(lf_ids(ring), (std::vector<int>{5, 100, 7, 8, 102, 9, 10, 101, 12}));
    EXPECT_EQ(ring.capacity(), 16u);
}

TEST(RingTest, AValueOfItsOwnPushedWhileItGrowsIsKept)
{
    Ring<Point> ring{{1, 1.0}, {2, 2.0}};
    ring.resize(8);
    ring.front() = {3, 3.0};
    ring.push_back(ring.front());   // grows: the reference would dangle
    ring.push_front(ring.back());
    // Place 5 held a zero Point until now, so finding {3, 3.0} there proves that the argument was
    // read before the values were shifted or moved.
    ring.insert(ring.begin() + 5, ring[0]);
    EXPECT_EQ(ring.back(), (Point{3, 3.0}));
    EXPECT_EQ(ring.front(), (Point{3, 3.0}));
    EXPECT_EQ(ring[5], (Point{3, 3.0}));
}

TEST(RingTest, CopiesAreApartAndAMovedFromRingIsEmpty)
{
    Ring<Point> a{{1, 0}, {2, 0}, {3, 0}};
    Ring<Point> b = a;
    b.front().id = 10;
    EXPECT_EQ(lf_ids(a), (std::vector<int>{1, 2, 3}));
    Ring<Point> c = std::move(b);
    // The standard leaves its own moved-from containers in an unspecified state; Ring has to be
    // empty.
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(lf_ids(c), (std::vector<int>{10, 2, 3}));
    a = {{7, 0}};
    EXPECT_EQ(lf_ids(a), (std::vector<int>{7}));
    const double sum = std::accumulate(c.begin(), c.end(), 0.0, [](double s, const Point& p) { return s + p.id; });
    EXPECT_EQ(sum, 15.0);
}

} // namespace
