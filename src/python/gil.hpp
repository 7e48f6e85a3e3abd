// The GIL and the module's per-thread count of its holds of it.
//
// The count says whether module code on this thread already holds the GIL, so that code
// reachable both from a Python call and from a pool thread knows whether to take it.
//
// While the interpreter finalizes, a thread other than the finalizing one that asks for the
// GIL is ended by the interpreter (pthread_exit, which unwinds its stack by force). Such a
// thread no longer holds the GIL while its frames unwind, so nothing on the way out may touch
// Python: the guards below then neither release nor retake it, and owned references are left
// as they are (see Object). The guards do not even ask once they see finalization under way:
// the thread then waits for the end of the process (see gil.cpp).
#pragma once

#include <utility>

#include "common/thread_exit.hpp"
#include "python/python.hpp"

namespace vyr::python {

// Whether this thread holds the GIL right now; false from the moment the interpreter has
// taken it away for good.
bool this_thread_holds_gil();

// Marks a stretch in which this thread holds the GIL through the module: on entry to
// every Python function (the interpreter handed the GIL over with the call).
class HeldGil {
 public:
  HeldGil();
  ~HeldGil();
  HeldGil(const HeldGil&) = delete;
  HeldGil& operator=(const HeldGil&) = delete;
};

namespace detail {

// Records that the interpreter has taken this thread's GIL for good.
void note_gil_taken_for_good();

// Runs `work`; when the interpreter ends the thread inside it, records the loss on the way out.
template <class Work>
decltype(auto) noting_gil_loss(Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    if (caught_thread_exit()) note_gil_taken_for_good();
    throw;
  }
}

// Holds the GIL for a scope: only counts when this thread already holds it through
// the module, otherwise takes it from the interpreter (any thread). A thread that let the GIL
// go through ReleasedGil takes it back with the thread state it let go of: the interpreter's
// own lookup of that state is gone once finalization is over, and asking through it then
// crashes, where the thread state alone has the thread ended (see above).
class EnsuredGil {
 public:
  EnsuredGil();
  ~EnsuredGil();
  EnsuredGil(const EnsuredGil&) = delete;
  EnsuredGil& operator=(const EnsuredGil&) = delete;

 private:
  bool acquired_ = false;
  bool restored_ = false;  // taken back with the thread state that ReleasedGil let go of
  PyGILState_STATE state_{};
};

}  // namespace detail

// Runs `work` holding the GIL (see EnsuredGil) and gives back what it took. When the
// interpreter ends the thread inside `work`, the GIL is already gone and is left alone.
template <class Work>
decltype(auto) with_gil(Work&& work) {
  const detail::EnsuredGil gil;
  return detail::noting_gil_loss(std::forward<Work>(work));
}

// Lets other threads run Python for a scope; the module's count on this thread is set
// aside to zero meanwhile and restored with the GIL.
class ReleasedGil {
 public:
  ReleasedGil();
  // Taking the GIL back may end the thread (see above), which unwinds through here.
  ~ReleasedGil() noexcept(false);
  ReleasedGil(const ReleasedGil&) = delete;
  ReleasedGil& operator=(const ReleasedGil&) = delete;

 private:
  int saved_count_;
  PyThreadState* thread_state_;
  PyThreadState* outer_released_state_;  // of an enclosing ReleasedGil on this thread
};

// Runs `work`, which must not touch Python, with the GIL released (see ReleasedGil).
template <class Work>
decltype(auto) without_gil(Work&& work) {
  const ReleasedGil released;
  return std::forward<Work>(work)();
}

}  // namespace vyr::python
