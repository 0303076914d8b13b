#include "scene/BackgroundWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace horde {
namespace {

// Every task runs exactly once, whether a worker or the one who waits does it, and a failure
// (a clip that could not be made) reaches every waiter while the other tasks still run.
TEST(BackgroundWork, EveryTaskRunsOnceAndAFailureReachesItsWaiters) {
  constexpr int kTasks = 64;
  std::vector<std::atomic<int>> runs(kTasks);
  std::vector<std::shared_ptr<BackgroundTask>> tasks;
  {
    BackgroundWork work;
    for (int i = 0; i < kTasks; ++i) {
      tasks.push_back(std::make_shared<BackgroundTask>([&runs, i] {
        ++runs[i];
        if (i == 5) throw std::runtime_error("out of memory");
      }));
      work.add(tasks.back());
    }
    work.close();
    // Waited on from the back: most of them have not been begun yet and are done here.
    for (int i = kTasks - 1; i >= 0; --i) {
      if (i == 5) {
        EXPECT_THROW(tasks[i]->wait(), std::runtime_error);
        EXPECT_THROW(tasks[i]->wait(), std::runtime_error) << "every waiter hears it";
      } else {
        EXPECT_NO_THROW(tasks[i]->wait());
      }
      EXPECT_TRUE(tasks[i]->done());
    }
  }
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
}

// A scene that ends with work still queued drops it and does not wait for it; a clip still
// held afterwards makes its samples when asked.
TEST(BackgroundWork, EndingDropsQueuedTasksThatAWaitStillDoes) {
  std::atomic<int> ran{0};
  std::vector<std::shared_ptr<BackgroundTask>> tasks;
  {
    BackgroundWork work;
    for (int i = 0; i < 1000; ++i) {
      tasks.push_back(std::make_shared<BackgroundTask>([&ran] { ++ran; }));
      work.add(tasks.back());
    }
  }  // not closed: ended at once
  const int by_workers = ran.load();
  for (auto& task : tasks) task->wait();
  EXPECT_EQ(ran.load(), 1000);
  EXPECT_LE(by_workers, 1000);
}

}  // namespace
}  // namespace horde
