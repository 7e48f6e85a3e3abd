#include "python/gil.hpp"

namespace vyr::python {
namespace {

thread_local int hold_count = 0;

}  // namespace

HeldGil::HeldGil() {
  ++hold_count;
}
HeldGil::~HeldGil() {
  --hold_count;
}

EnsuredGil::EnsuredGil() : acquired_(hold_count == 0) {
  if (acquired_) state_ = PyGILState_Ensure();
  ++hold_count;
}

EnsuredGil::~EnsuredGil() {
  --hold_count;
  if (acquired_) PyGILState_Release(state_);
}

ReleasedGil::ReleasedGil() : saved_count_(hold_count), thread_state_(PyEval_SaveThread()) {
  hold_count = 0;
}

ReleasedGil::~ReleasedGil() {
  PyEval_RestoreThread(thread_state_);
  hold_count = saved_count_;
}

}  // namespace vyr::python
