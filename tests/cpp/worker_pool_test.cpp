#include "analyzers/worker_pool.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstddef>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analyzers/pool_size.hpp"

namespace vyr::analyzers {
namespace {

// Which thread ran each index, in the order they ran.
struct Record {
  std::mutex mutex;
  std::vector<std::size_t> order;
  std::vector<std::thread::id> threads;

  void add(std::size_t index) {
    const std::lock_guard lock(mutex);
    order.push_back(index);
    threads.push_back(std::this_thread::get_id());
  }
};

struct SplitCase {
  std::size_t count;
  std::size_t threads;
  std::vector<IndexRange> pieces;
};

class SplitIntoPieces : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitIntoPieces, HalvesTheRangeIntoAboutOnePiecePerThread) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(split_into_pieces(c.count, c.threads), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitIntoPieces,
    ::testing::Values(
        SplitCase{0, 4, {}}, SplitCase{15, 0, {{0, 15}}}, SplitCase{15, 1, {{0, 15}}},
        SplitCase{15, 2, {{0, 8}, {8, 15}}},
        // Three threads round up to four pieces; odd halves give the extra index to the front.
        SplitCase{10, 3, {{0, 3}, {3, 5}, {5, 8}, {8, 10}}},
        SplitCase{15, 4, {{0, 4}, {4, 8}, {8, 12}, {12, 15}}},
        SplitCase{15, 8, {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 12}, {12, 14}, {14, 15}}},
        // A range shorter than the piece count ends in single indices.
        SplitCase{3, 8, {{0, 1}, {1, 2}, {2, 3}}}));

TEST(WorkerPool, EveryPieceStartsWithItsFirstIndexBeforeAnyPieceGoesOn) {
  constexpr std::size_t kWorkers = 4;
  WorkerPool pool(kWorkers);
  // Pieces are 0-3, 4-7, 8-11 and 12-14; their first indices only pass the barrier together.
  std::barrier piece_starts(kWorkers);
  Record record;
  pool.run_indexed(15, [&](std::size_t i) {
    record.add(i);
    if (i % 4 == 0) piece_starts.arrive_and_wait();
  });

  ASSERT_EQ(record.order.size(), 15u);
  const std::set<std::size_t> first_started(record.order.begin(), record.order.begin() + 4);
  EXPECT_EQ(first_started, (std::set<std::size_t>{0, 4, 8, 12}));
}

TEST(WorkerPool, IdleWorkerTakesOverTheUnstartedBackHalfOfABusyPiece) {
  WorkerPool pool(2);
  // Index 0 holds its worker until every other index has run, so the other worker runs its
  // own piece 5-9 and then keeps taking the back half of what is left of 1-4.
  std::latch others_done(9);
  Record record;
  pool.run_indexed(10, [&](std::size_t i) {
    record.add(i);
    if (i == 0) {
      others_done.wait();
    } else {
      others_done.count_down();
    }
  });

  ASSERT_EQ(record.order.size(), 10u);
  const std::thread::id holder =
      record.threads[std::ranges::find(record.order, 0u) - record.order.begin()];
  std::vector<std::size_t> other_worker;
  for (std::size_t i = 0; i < record.order.size(); ++i) {
    if (record.threads[i] != holder) other_worker.push_back(record.order[i]);
  }
  EXPECT_EQ(other_worker, (std::vector<std::size_t>{5, 6, 7, 8, 9, 3, 4, 2, 1}));
}

TEST(WorkerPool, OneWorkerRunsIndicesInOrderOnOneOtherThread) {
  WorkerPool pool(1);
  ASSERT_EQ(pool.thread_count(), 1u);
  Record record;
  pool.run_indexed(50, [&](std::size_t i) { record.add(i); });

  ASSERT_EQ(record.order.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(record.order[i], i);
  const std::set<std::thread::id> threads(record.threads.begin(), record.threads.end());
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(WorkerPool, ZeroThreadsStillStartsOne) {
  WorkerPool pool(0);
  EXPECT_EQ(pool.thread_count(), 1u);
  std::atomic<int> runs{0};
  pool.run_indexed(3, [&](std::size_t) { ++runs; });
  EXPECT_EQ(runs, 3);
}

TEST(WorkerPool, ManyWorkersRunEveryIndexOnceAndNeverOnTheCaller) {
  constexpr std::size_t kWorkers = 4;
  constexpr std::size_t kCount = 1000;
  WorkerPool pool(kWorkers);
  // The first kWorkers tasks only get past the barrier together, which needs every worker.
  std::barrier all_workers(kWorkers);
  std::vector<std::atomic<int>> runs(kCount);
  Record record;
  pool.run_indexed(kCount, [&](std::size_t i) {
    if (i < kWorkers) all_workers.arrive_and_wait();
    ++runs[i];
    record.add(i);
  });

  for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(runs[i], 1) << "index " << i;
  const std::set<std::thread::id> threads(record.threads.begin(), record.threads.end());
  EXPECT_EQ(threads.size(), kWorkers);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(WorkerPool, ZeroCountRunsNothing) {
  WorkerPool pool(2);
  bool ran = false;
  pool.run_indexed(0, [&](std::size_t) { ran = true; });
  EXPECT_FALSE(ran);
}

TEST(WorkerPool, ExceptionArrivesAfterTheOtherTasksAndPoolKeepsWorking) {
  WorkerPool pool(3);
  std::atomic<int> finished{0};
  try {
    pool.run_indexed(40, [&](std::size_t i) {
      if (i == 7) throw std::runtime_error("task 7 failed");
      ++finished;
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "task 7 failed");
    EXPECT_EQ(finished, 39);
  }

  std::atomic<int> again{0};
  pool.run_indexed(40, [&](std::size_t) { ++again; });
  EXPECT_EQ(again, 40);
}

TEST(WorkerPool, FirstExceptionWinsAndTheLoneWorkerSurvives) {
  WorkerPool pool(1);
  std::vector<std::size_t> ran;  // one worker: no concurrent access
  EXPECT_THROW(
      {
        try {
          pool.run_indexed(6, [&](std::size_t i) {
            ran.push_back(i);
            if (i == 2 || i == 4) throw std::runtime_error("index " + std::to_string(i));
          });
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "index 2");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));

  std::atomic<int> again{0};
  pool.run_indexed(5, [&](std::size_t) { ++again; });
  EXPECT_EQ(again, 5);
}

TEST(WorkerPool, TwoCallersProceedSideBySide) {
  WorkerPool pool(2);
  // Index 0 of each call waits for index 0 of the other, so both calls must be in flight at once.
  std::barrier both_started(2);
  constexpr std::size_t kCount = 30;
  std::vector<std::atomic<int>> runs_a(kCount);
  std::vector<std::atomic<int>> runs_b(kCount);
  const auto call = [&](std::vector<std::atomic<int>>& runs) {
    pool.run_indexed(kCount, [&](std::size_t i) {
      if (i == 0) both_started.arrive_and_wait();
      ++runs[i];
    });
  };
  std::thread a([&] { call(runs_a); });
  std::thread b([&] { call(runs_b); });
  a.join();
  b.join();
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(runs_a[i], 1) << "index " << i;
    EXPECT_EQ(runs_b[i], 1) << "index " << i;
  }
}

TEST(WorkerPool, CloseWaitsForTheCallsUnderWayThenCallsRunOnTheCallingThread) {
  WorkerPool pool(2);
  constexpr int kCount = 20;
  std::latch first_started(1);
  std::latch gate(1);
  std::atomic<int> finished{0};
  std::thread caller([&] {
    pool.run_indexed(kCount, [&](std::size_t i) {
      if (i == 0) first_started.count_down();
      gate.wait();
      ++finished;
    });
  });
  first_started.wait();
  std::latch closing(1);
  int finished_when_closed = -1;
  std::thread closer([&] {
    closing.count_down();
    pool.close();
    finished_when_closed = finished;
  });
  closing.wait();
  gate.count_down();
  closer.join();
  caller.join();
  EXPECT_EQ(finished_when_closed, kCount);

  Record record;
  EXPECT_THROW(pool.run_indexed(5,
                                [&](std::size_t i) {
                                  record.add(i);
                                  if (i == 1 || i == 3) throw std::runtime_error("failed");
                                }),
               std::runtime_error);
  EXPECT_EQ(record.order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(std::set(record.threads.begin(), record.threads.end()),
            std::set{std::this_thread::get_id()});
}

TEST(WorkerGlobalPool, IsOneLazilySizedPool) {
  WorkerPool& pool = global_pool();
  EXPECT_EQ(&pool, &global_pool());
  EXPECT_EQ(pool.thread_count(), std::max<std::size_t>(1, pool_thread_count_from_environment()));
  std::atomic<int> runs{0};
  pool.run_indexed(10, [&](std::size_t) { ++runs; });
  EXPECT_EQ(runs, 10);
}

// A child inherits the pool's memory but none of its threads; it must not wait on them.
TEST(WorkerGlobalPool, ForkedChildGetsAPoolOfItsOwnAndTheParentKeepsItsPool) {
  WorkerPool& parent_pool = global_pool();
  // Fork only once every worker has started and gone idle: a thread still starting may hold a
  // lock of the sanitizers' allocator, which the child would then wait on for ever.
  std::barrier all_workers(static_cast<std::ptrdiff_t>(parent_pool.thread_count()));
  parent_pool.run_indexed(parent_pool.thread_count(),
                          [&](std::size_t) { all_workers.arrive_and_wait(); });

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::atomic<int> runs{0};
    WorkerPool& pool = global_pool();
    pool.run_indexed(8, [&](std::size_t) { ++runs; });
    _exit(runs == 8 && &pool != &parent_pool && &pool == &global_pool() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(&global_pool(), &parent_pool);
  std::atomic<int> runs{0};
  global_pool().run_indexed(8, [&](std::size_t) { ++runs; });
  EXPECT_EQ(runs, 8);
}

// Closed for good: a pool started afterwards, here and in a child forked afterwards, is closed.
TEST(WorkerGlobalPool, ClosingBeforeFirstUseClosesThePoolsStartedLater) {
  const auto runs_on_this_thread = [] {
    Record record;
    global_pool().run_indexed(4, [&](std::size_t i) { record.add(i); });
    return std::set(record.threads.begin(), record.threads.end()) ==
           std::set{std::this_thread::get_id()};
  };
  // In a child of its own, so that the other tests keep an open pool.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close_global_pool();
    if (!runs_on_this_thread()) _exit(1);
    const pid_t grandchild = fork();
    if (grandchild == 0) _exit(runs_on_this_thread() ? 0 : 1);
    int status = 0;
    _exit(waitpid(grandchild, &status, 0) == grandchild && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0
              ? 0
              : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vyr::analyzers
