#include "python/gil.hpp"

// Exported by every CPython 3, but declared only outside the limited API's headers.
extern "C" PyAPI_FUNC(int) PyGILState_Check(void);

namespace vyr::python {
namespace {

thread_local int hold_count = 0;

// Set once a request for the GIL has ended in the interpreter unwinding this thread.
thread_local bool gil_taken_for_good = false;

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

EnsuredGil::EnsuredGil() : acquired_(hold_count == 0) {
  if (acquired_) state_ = noting_gil_loss([] { return PyGILState_Ensure(); });
  ++hold_count;
}

EnsuredGil::~EnsuredGil() {
  --hold_count;
  if (acquired_ && !gil_taken_for_good) PyGILState_Release(state_);
}

}  // namespace detail

ReleasedGil::ReleasedGil() : saved_count_(hold_count), thread_state_(PyEval_SaveThread()) {
  hold_count = 0;
}

ReleasedGil::~ReleasedGil() noexcept(false) {
  if (gil_taken_for_good) return;
  detail::noting_gil_loss([this] { PyEval_RestoreThread(thread_state_); });
  hold_count = saved_count_;
}

}  // namespace vyr::python
