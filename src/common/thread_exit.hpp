// Telling the unwinding of a thread that is being ended (pthread_exit, as the interpreter does
// to a thread that asks a finalizing interpreter for its lock) from a C++ exception.
#pragma once

#include <exception>

namespace vyr {

// Inside a `catch (...)` handler: whether what was caught is the end of the thread, which the
// handler must rethrow. That unwinding carries no C++ exception object, so catching it by its
// type (abi::__forced_unwind&) would bind a reference to null; it has no exception_ptr either.
inline bool caught_thread_exit() {
  return !std::current_exception();
}

}  // namespace vyr
