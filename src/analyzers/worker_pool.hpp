// A fixed set of worker threads that run indexed tasks for whoever asks, and the one pool the
// process shares.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vyr::analyzers {

// The indices begin .. end - 1.
struct IndexRange {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// 0 .. count - 1 cut by repeated halving into about `thread_count` contiguous pieces (the
// power of two at or above it, fewer when the range is short), in increasing order.
std::vector<IndexRange> split_into_pieces(std::size_t count, std::size_t thread_count);

class WorkerPool {
 public:
  // Starts max(1, thread_count) threads; a thread that cannot be started throws
  // std::system_error, after the ones already started are stopped.
  explicit WorkerPool(std::size_t thread_count);
  // A pool closed from the start (see close): it starts no thread, so a process that forks
  // right after making one has no thread half started.
  struct Closed {};
  explicit WorkerPool(Closed);
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t thread_count() const { return threads_.size(); }

  // Runs task(0) .. task(count - 1) on the pool's threads and returns once all have finished.
  // The range is cut into split_into_pieces(count, thread_count()); each worker takes a whole
  // piece and runs its indices in increasing order, and a worker that finds no piece left takes
  // over the unstarted back half of the piece with the most unstarted indices. So one thread
  // runs every index in increasing order, and indices far into the range start without waiting
  // for the ones before them.
  // The calling thread only waits, so it may hold locks (such as an interpreter lock) that it
  // does not share with the tasks it is waiting for. The first exception a task throws is
  // rethrown here once every task of this call is done. Any number of threads may call this at
  // once; their calls are served oldest first. Once the pool is closed, the calling thread
  // runs the tasks itself, in increasing order, with the same rule for exceptions.
  void run_indexed(std::size_t count, const std::function<void(std::size_t)>& task);

  // Closes the pool to new calls and returns once its threads have finished every task of the
  // calls made before, so that none of them runs a task any more.
  void close();

 private:
  struct Batch;
  struct Assignment;

  void work();
  Assignment take_piece();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;  // signalled when the last running task ends
  std::deque<Batch*> queue_;      // batches with indices not yet started, oldest first
  std::size_t running_ = 0;       // tasks under way on the workers
  bool closed_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The process-wide pool, started on first use with pool_thread_count_from_environment() threads.
// A process forked from one that has a pool starts a pool of its own on its first use.
WorkerPool& global_pool();

// Closes the process-wide pool (WorkerPool::close), for good: a pool started later, and the
// pool of a process forked from then on, start closed.
void close_global_pool();

}  // namespace vyr::analyzers
