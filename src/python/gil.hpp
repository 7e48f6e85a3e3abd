// The GIL and the module's per-thread count of its holds of it.
//
// The count says whether module code on this thread already holds the GIL, so that code
// reachable both from a Python call and from a pool thread knows whether to take it.
#pragma once

#include "python/python.hpp"

namespace vyr::python {

// Marks a stretch in which this thread holds the GIL through the module: on entry to
// every Python function (the interpreter handed the GIL over with the call).
class HeldGil {
 public:
  HeldGil();
  ~HeldGil();
  HeldGil(const HeldGil&) = delete;
  HeldGil& operator=(const HeldGil&) = delete;
};

// Holds the GIL for a scope: only counts when this thread already holds it through
// the module, otherwise takes it from the interpreter (any thread).
class EnsuredGil {
 public:
  EnsuredGil();
  ~EnsuredGil();
  EnsuredGil(const EnsuredGil&) = delete;
  EnsuredGil& operator=(const EnsuredGil&) = delete;

 private:
  bool acquired_ = false;
  PyGILState_STATE state_{};
};

// Lets other threads run Python for a scope; the module's count on this thread is set
// aside to zero meanwhile and restored with the GIL.
class ReleasedGil {
 public:
  ReleasedGil();
  ~ReleasedGil();
  ReleasedGil(const ReleasedGil&) = delete;
  ReleasedGil& operator=(const ReleasedGil&) = delete;

 private:
  int saved_count_;
  PyThreadState* thread_state_;
};

}  // namespace vyr::python
