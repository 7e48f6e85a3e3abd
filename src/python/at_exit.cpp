#include "python/at_exit.hpp"

#include "python/function.hpp"
#include "python/interpreter.hpp"

namespace vyr::python {
namespace {

constexpr const char* kHookCapsule = "vyr_utils.at_exit_hook";

// The built-in function that atexit calls; its `self` is a capsule holding the hook.
PyObject* run_hook(PyObject* capsule, PyObject* /*unused*/) {
  return detail::guarded([capsule]() -> PyResult<Object> {
    const HeldGil held;
    void* hook = PyCapsule_GetPointer(capsule, kHookCapsule);
    if (hook == nullptr) return python_failure();
    reinterpret_cast<void (*)()>(hook)();
    return none();
  });
}

PyMethodDef hook_function{"vyr_utils_at_exit", run_hook, METH_NOARGS, nullptr};

}  // namespace

PyResult<void> call_at_exit(void (*hook)()) {
  Object capsule =
      Object::steal(PyCapsule_New(reinterpret_cast<void*>(hook), kHookCapsule, nullptr));
  if (!capsule) return python_failure();
  Object function = Object::steal(PyCFunction_NewEx(&hook_function, capsule.get(), nullptr));
  if (!function) return python_failure();
  auto atexit = import_module("atexit");
  if (!atexit) return failed(std::move(atexit.error()));
  std::vector<Object> arguments;
  arguments.push_back(std::move(function));
  auto registered = call_attribute(*atexit, "register", std::move(arguments));
  if (!registered) return failed(std::move(registered.error()));
  return {};
}

}  // namespace vyr::python
