#include "analyzers/worker_pool.hpp"

#include <pthread.h>

#include <atomic>
#include <exception>
#include <latch>
#include <utility>

#include "analyzers/pool_size.hpp"
#include "common/thread_exit.hpp"

namespace vyr::analyzers {

namespace {

void halve_into(IndexRange range, std::size_t parts, std::vector<IndexRange>& pieces) {
  const std::size_t length = range.end - range.begin;
  if (parts <= 1 || length <= 1) {
    pieces.push_back(range);
    return;
  }
  // An odd range gives its middle index to the front half.
  const std::size_t middle = range.begin + (length + 1) / 2;
  halve_into({range.begin, middle}, parts / 2, pieces);
  halve_into({middle, range.end}, parts / 2, pieces);
}

// run_indexed's work done by the calling thread alone.
void run_on_calling_thread(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::exception_ptr error;
  for (std::size_t index = 0; index < count; ++index) {
    try {
      task(index);
    } catch (...) {
      if (caught_thread_exit()) throw;
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace

std::vector<IndexRange> split_into_pieces(std::size_t count, std::size_t thread_count) {
  std::vector<IndexRange> pieces;
  if (count == 0) return pieces;
  std::size_t parts = 1;
  while (parts < thread_count) parts *= 2;
  halve_into({0, count}, parts, pieces);
  return pieces;
}

// One run_indexed call; lives on the caller's stack until its latch opens.
struct WorkerPool::Batch {
  Batch(std::size_t count, const std::function<void(std::size_t)>& task,
        std::vector<IndexRange> initial_pieces)
      : task(task),
        pieces(std::move(initial_pieces)),
        first_pieces(pieces.size()),
        unstarted(count),
        unfinished(static_cast<std::ptrdiff_t>(count)) {
    // Room for every piece a steal can split off (each begins at an index of its own), so
    // that workers never allocate.
    pieces.reserve(pieces.size() + count);
  }

  const std::function<void(std::size_t)>& task;
  // Guarded by the pool's mutex. A piece's `begin` is its next index to start. The first
  // `first_pieces` are handed out in order; pieces split off later go straight to their thief.
  std::vector<IndexRange> pieces;
  const std::size_t first_pieces;
  std::size_t untaken = 0;  // the first piece that no worker has taken yet
  std::size_t unstarted;
  std::latch unfinished;
  std::atomic<bool> failed{false};
  std::exception_ptr error;  // written once, by whoever sets `failed`
};

// The piece a worker is running; no batch when it has none.
struct WorkerPool::Assignment {
  Batch* batch = nullptr;
  std::size_t piece = 0;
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

WorkerPool::WorkerPool(Closed) {
  closed_ = true;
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
  Batch batch(count, task, split_into_pieces(count, threads_.size()));
  bool queued = false;
  {
    const std::lock_guard lock(mutex_);
    if (!closed_) {
      queue_.push_back(&batch);
      queued = true;
    }
  }
  if (!queued) return run_on_calling_thread(count, task);
  if (count == 1) {
    wake_.notify_one();
  } else {
    wake_.notify_all();
  }
  batch.unfinished.wait();
  if (batch.error) std::rethrow_exception(batch.error);
}

void WorkerPool::close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

// Called with the mutex held and the queue not empty. Serving the oldest batch alone keeps
// the calls in arrival order; a batch in the queue has an unstarted index, so either a piece
// nobody took or an unstarted back part of a piece in progress.
WorkerPool::Assignment WorkerPool::take_piece() {
  Batch& batch = *queue_.front();
  if (batch.untaken < batch.first_pieces) return {&batch, batch.untaken++};

  std::size_t victim = 0;
  std::size_t most_unstarted = 0;
  for (std::size_t i = 0; i < batch.pieces.size(); ++i) {
    const std::size_t unstarted = batch.pieces[i].end - batch.pieces[i].begin;
    if (unstarted > most_unstarted) {
      victim = i;
      most_unstarted = unstarted;
    }
  }
  // The thief takes the larger half; a lone unstarted index goes to it whole.
  const IndexRange back{batch.pieces[victim].begin + most_unstarted / 2, batch.pieces[victim].end};
  batch.pieces[victim].end = back.begin;
  batch.pieces.push_back(back);
  return {&batch, batch.pieces.size() - 1};
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  Assignment current;
  while (true) {
    if (current.batch == nullptr) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to start
      current = take_piece();
    }

    Batch& batch = *current.batch;
    const std::size_t index = batch.pieces[current.piece].begin++;
    // Once its last index is started, nobody else may reach the batch through the queue.
    if (--batch.unstarted == 0) std::erase(queue_, &batch);
    ++running_;
    lock.unlock();

    try {
      batch.task(index);
    } catch (...) {
      // The thread is being ended (a task asked a finalizing interpreter for its lock): let it go.
      if (caught_thread_exit()) throw;
      if (!batch.failed.exchange(true)) batch.error = std::current_exception();
    }

    lock.lock();
    if (--running_ == 0 && queue_.empty()) idle_.notify_all();
    const IndexRange& piece = batch.pieces[current.piece];
    if (piece.begin == piece.end) current = {};
    // The caller may return and free the batch as soon as this lands, unless this piece still
    // has an index to start, which keeps the batch alive for the next round.
    batch.unfinished.count_down();
  }
}

namespace {

// The shared pool is never destroyed: a forked child inherits the parent's copy without its
// threads, so that copy can neither be used nor joined there, only forgotten.
std::mutex shared_pool_mutex;
WorkerPool* shared_pool = nullptr;
bool shared_pool_closed = false;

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
  if (shared_pool == nullptr) {
    shared_pool = shared_pool_closed ? new WorkerPool(WorkerPool::Closed{})
                                     : new WorkerPool(pool_thread_count_from_environment());
  }
  return *shared_pool;
}

void close_global_pool() {
  WorkerPool* pool = nullptr;
  {
    const std::lock_guard lock(shared_pool_mutex);
    shared_pool_closed = true;
    pool = shared_pool;
  }
  // Waiting outside the lock leaves global_pool() to the callers that the pool now serves
  // on their own threads.
  if (pool != nullptr) pool->close();
}

}  // namespace vyr::analyzers
