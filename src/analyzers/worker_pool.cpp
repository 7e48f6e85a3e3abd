#include "analyzers/worker_pool.hpp"

#include <pthread.h>

#include <atomic>
#include <exception>
#include <latch>

#include "analyzers/pool_size.hpp"

namespace vyr::analyzers {

// One run_indexed call; lives on the caller's stack until its latch opens.
struct WorkerPool::Batch {
  Batch(std::size_t count, const std::function<void(std::size_t)>& task)
      : count(count), task(task), unfinished(static_cast<std::ptrdiff_t>(count)) {}

  const std::size_t count;
  const std::function<void(std::size_t)>& task;
  std::size_t next = 0;  // guarded by the pool's mutex
  std::latch unfinished;
  std::atomic<bool> failed{false};
  std::exception_ptr error;  // written once, by whoever sets `failed`
};

WorkerPool::WorkerPool(std::size_t thread_count) {
  const std::size_t wanted = thread_count < 1 ? 1 : thread_count;
  threads_.reserve(wanted);
  try {
    for (std::size_t i = 0; i < wanted; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    // Joinable threads must not be destroyed, so stop the ones that did start.
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    throw;
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run_indexed(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  Batch batch(count, task);
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(&batch);
  }
  if (count == 1) {
    wake_.notify_one();
  } else {
    wake_.notify_all();
  }
  batch.unfinished.wait();
  if (batch.error) std::rethrow_exception(batch.error);
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to hand out

    Batch& batch = *queue_.front();
    const std::size_t index = batch.next++;
    // Once its last index is handed out, nobody else may reach the batch through the queue.
    if (batch.next == batch.count) queue_.pop_front();
    lock.unlock();

    try {
      batch.task(index);
    } catch (...) {
      if (!batch.failed.exchange(true)) batch.error = std::current_exception();
    }
    // The caller may return and free the batch as soon as this lands.
    batch.unfinished.count_down();

    lock.lock();
  }
}

namespace {

// The shared pool is never destroyed: a forked child inherits the parent's copy without its
// threads, so that copy can neither be used nor joined there, only forgotten.
std::mutex shared_pool_mutex;
WorkerPool* shared_pool = nullptr;

void lock_shared_pool() {
  shared_pool_mutex.lock();
}
void unlock_shared_pool() {
  shared_pool_mutex.unlock();
}
void forget_shared_pool_in_child() {
  shared_pool = nullptr;
  shared_pool_mutex.unlock();
}

// Holding the mutex across fork keeps a pool half made in another thread out of the child.
const bool fork_handlers_installed =
    pthread_atfork(lock_shared_pool, unlock_shared_pool, forget_shared_pool_in_child) == 0;

}  // namespace

WorkerPool& global_pool() {
  const std::lock_guard lock(shared_pool_mutex);
  if (shared_pool == nullptr) shared_pool = new WorkerPool(pool_thread_count_from_environment());
  return *shared_pool;
}

}  // namespace vyr::analyzers
