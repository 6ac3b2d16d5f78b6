// Owned workers: the routine sees its stop token, also through ThisWorkerStopToken, and workers
// that come and go leave the heap whole (a thread-local with a destructor once corrupted it on
// Windows at every thread exit).
#include "app/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace quorvel {
namespace {

TEST(WorkerTest, TheRoutineSeesItsStopRequest) {
  std::atomic<bool> sawStop{false};
  std::atomic<bool> started{false};
  {
    Worker worker([&](std::stop_token stop) {
      started = true;
      while (!ThisWorkerStopToken().stop_requested()) std::this_thread::yield();
      sawStop = stop.stop_requested();
    });
    while (!started) std::this_thread::yield();
    worker.RequestStop();
    EXPECT_TRUE(worker.WaitFor(std::chrono::seconds(30)));
  }
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(ThisWorkerStopToken().stop_possible());  // not on a worker
}

TEST(WorkerTest, ManyShortWorkersLeaveTheHeapWhole) {
  // Threads end while this one allocates and checks what it wrote: memory freed at a thread's
  // exit and written afterwards would show up here or in the heap's own check.
  std::vector<std::string> kept;
  bool intact = true;
  for (int round = 0; round < 100; ++round) {
    std::vector<Worker> workers;
    for (int i = 0; i < 4; ++i) {
      workers.emplace_back([](std::stop_token) {
        const std::stop_token own = ThisWorkerStopToken();
        std::string text(static_cast<std::size_t>(24 + own.stop_requested()), 'x');
        (void)text;
      });
    }
    for (int i = 0; i < 50; ++i)
      kept.emplace_back(std::string(24, static_cast<char>('a' + i % 26)));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      intact = intact && kept[i] == std::string(24, static_cast<char>('a' + i % 50 % 26));
    }
    if (kept.size() > 400) kept.clear();
  }
  EXPECT_TRUE(intact);
#if defined(_WIN32)
  EXPECT_EQ(_heapchk(), _HEAPOK);
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  for (DWORD i = 0; i < count && i < 64; ++i) EXPECT_TRUE(HeapValidate(heaps[i], 0, nullptr)) << i;
#endif
}

}  // namespace
}  // namespace quorvel
