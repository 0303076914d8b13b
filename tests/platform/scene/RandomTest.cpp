// The shared generator: draws stay inside [low, high), every value turns up, and a seed
// repeats a run.

#include <gtest/gtest.h>

#include <array>

#include "platform/Random.h"

namespace horde {
namespace {

TEST(Random, IntegerDrawsCoverTheHalfOpenRangeAndRepeatWithTheSeed) {
  Random a(7), b(7);
  std::array<int, 3> seen{};
  for (int i = 0; i < 3000; ++i) {
    const int x = a.range(0, 3);
    ASSERT_GE(x, 0);
    ASSERT_LT(x, 3);
    ++seen[static_cast<std::size_t>(x)];
    ASSERT_EQ(x, b.range(0, 3));
  }
  for (int n : seen) EXPECT_GT(n, 900);  // roughly a third each
  EXPECT_EQ(a.range(5, 5), 5) << "an empty range gives its low end";
  EXPECT_EQ(a.range(-2, -1), -2);
  for (int i = 0; i < 100; ++i) {
    const float f = a.range(1.0f, 2.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LT(f, 2.0f);
  }
}

}  // namespace
}  // namespace horde
