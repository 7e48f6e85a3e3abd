#include "python/gil.hpp"

#include <unistd.h>

// Exported by every CPython 3, but declared only outside the limited API's headers.
extern "C" PyAPI_FUNC(int) PyGILState_Check(void);

namespace vyr::python {
namespace {

thread_local int hold_count = 0;

// Set once a request for the GIL has ended in the interpreter unwinding this thread.
thread_local bool gil_taken_for_good = false;

// The thread state that the innermost ReleasedGil on this thread let go of, if any.
thread_local PyThreadState* released_thread_state = nullptr;

// Set on the finalizing thread when it lets the GIL go: the one thread that may ask for it
// again while the interpreter finalizes.
thread_local bool released_while_finalizing = false;

// A thread that asks for the GIL once finalization has begun is ended by the interpreter, which
// reads the thread's state even after it has freed it: the process can then crash on its way
// out. A thread of the module that would ask that late (at the end of a wait, say) waits for
// the end of the process instead. Py_IsInitialized reads a flag that needs no GIL.
void stay_out_of_a_finalizing_interpreter() {
  if (Py_IsInitialized() != 0 || released_while_finalizing) return;
  while (true) ::pause();
}

}  // namespace

// Past the start of finalization only the finalizing thread holds the GIL, and late in it
// PyGILState_Check answers yes to every thread: so no thread counts as holding it then.
bool this_thread_holds_gil() {
  return !gil_taken_for_good && Py_IsInitialized() != 0 && PyGILState_Check() != 0;
}

HeldGil::HeldGil() {
  ++hold_count;
}
HeldGil::~HeldGil() {
  --hold_count;
}

namespace detail {

void note_gil_taken_for_good() {
  gil_taken_for_good = true;
}

// Finalization can begin and end between the look at Py_IsInitialized and the request for the
// GIL, while this thread waits for a CPU: PyGILState_Ensure would then make a new thread state
// for an interpreter that is gone. PyEval_RestoreThread ends the thread instead.
EnsuredGil::EnsuredGil()
    : acquired_(hold_count == 0), restored_(acquired_ && released_thread_state != nullptr) {
  if (acquired_) {
    stay_out_of_a_finalizing_interpreter();
    if (restored_) {
      noting_gil_loss([] { PyEval_RestoreThread(released_thread_state); });
    } else {
      state_ = noting_gil_loss([] { return PyGILState_Ensure(); });
    }
  }
  ++hold_count;
}

EnsuredGil::~EnsuredGil() {
  --hold_count;
  if (!acquired_ || gil_taken_for_good) return;
  if (restored_) {
    PyEval_SaveThread();
  } else {
    PyGILState_Release(state_);
  }
}

}  // namespace detail

ReleasedGil::ReleasedGil()
    : saved_count_(hold_count),
      thread_state_(PyEval_SaveThread()),
      outer_released_state_(released_thread_state) {
  hold_count = 0;
  released_thread_state = thread_state_;
  // Only the finalizing thread holds the GIL once finalization has begun.
  if (Py_IsInitialized() == 0) released_while_finalizing = true;
}

ReleasedGil::~ReleasedGil() noexcept(false) {
  released_thread_state = outer_released_state_;
  if (gil_taken_for_good) return;
  stay_out_of_a_finalizing_interpreter();
  detail::noting_gil_loss([this] { PyEval_RestoreThread(thread_state_); });
  hold_count = saved_count_;
}

}  // namespace vyr::python
