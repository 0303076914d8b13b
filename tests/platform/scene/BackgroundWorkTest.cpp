#include "scene/BackgroundWork.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace horde {
namespace {

// A job that fails (a clip that could not be made) is reported where the load waits, and the
// jobs after it still run: every other clip is made.
TEST(BackgroundWork, EveryJobRunsAndTheFirstFailureIsReportedOnFinish) {
  std::string ran;
  BackgroundWork work;
  work.start({[&] { ran += 'a'; }, [&] { throw std::runtime_error("out of memory"); }, [&] { ran += 'c'; },
              [&] { throw std::logic_error("second"); }});
  try {
    work.finish();
    ADD_FAILURE() << "the failure was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "out of memory");
  }
  EXPECT_EQ(ran, "ac");
  EXPECT_NO_THROW(work.finish()) << "reported once";
}

}  // namespace
}  // namespace horde
