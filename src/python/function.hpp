// The call wrapper that every Python function of the module goes through:
// bind the arguments, convert them in parameter order, run the body, convert its result,
// raise its failure, and turn an abort into PanicException.
//
// A body is a plain function whose parameters are convertible types (see convert.hpp) and
// whose result is PyResult<R> with R convertible by to_python.
#pragma once

#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "python/arguments.hpp"
#include "python/convert.hpp"
#include "python/gil.hpp"
#include "python/panic.hpp"

namespace vyr::python {

namespace detail {

template <class F>
struct BodyTraits;

template <class R, class... Params>
struct BodyTraits<PyResult<R> (*)(Params...)> {
  using Arguments = std::tuple<std::remove_cvref_t<Params>...>;
  static constexpr std::size_t arity = sizeof...(Params);
};

// Converts the slots one by one in parameter order, stopping at the first failure,
// then calls the body.
template <auto Body, std::size_t... I>
PyResult<Object> convert_and_call(const Signature& signature, const ArgumentSlots& slots,
                                  std::index_sequence<I...>) {
  using Arguments = typename BodyTraits<decltype(Body)>::Arguments;
  std::tuple<std::optional<std::tuple_element_t<I, Arguments>>...> values;
  std::optional<Failure> failure;
  [[maybe_unused]] const auto convert_one =
      [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
        if (failure) return;
        auto value = ArgumentConverter<std::tuple_element_t<K, Arguments>>::convert(
            signature.parameters[K], slots[K]);
        if (value) {
          std::get<K>(values).emplace(std::move(*value));
        } else {
          failure.emplace(std::move(value.error()));
        }
      };
  (convert_one(std::integral_constant<std::size_t, I>{}), ...);
  if (failure) return failed(std::move(*failure));

  auto result = Body(std::move(*std::get<I>(values))...);
  if (!result) return failed(std::move(result.error()));
  return to_python(std::move(*result));
}

// Runs `call` and hands its outcome to the interpreter: a new reference, or null with
// the exception set.
// Not noexcept: a thread that the finalizing interpreter ends unwinds through here.
template <class Call>
PyObject* guarded(Call&& call) {
  try {
    PyResult<Object> result = call();
    if (result) return result->release();
    std::move(result.error()).raise();
  } catch (const std::bad_alloc&) {
    // Memory ran out in C++ code: the caller may free some and go on, as after Python's own.
    PyErr_NoMemory();
  } catch (const std::exception& abort) {
    raise_panic(abort.what());
  } catch (...) {
    if (caught_thread_exit()) throw;
    raise_panic("");
  }
  return nullptr;
}

}  // namespace detail

// The interpreter's entry routine (METH_VARARGS | METH_KEYWORDS) for `Body` with `Sig`.
template <const Signature& Sig, auto Body>
PyObject* entry(PyObject* /*module*/, PyObject* positional, PyObject* keywords) {
  using Traits = detail::BodyTraits<decltype(Body)>;
  return detail::guarded([&]() -> PyResult<Object> {
    HeldGil held;
    auto slots = bind_arguments(Sig, positional, keywords);
    if (!slots) return failed(std::move(slots.error()));
    return detail::convert_and_call<Body>(Sig, *slots, std::make_index_sequence<Traits::arity>{});
  });
}

// A method record for the function table; `doc` is "<signature>\n--\n\n<docstring>".
template <const Signature& Sig, auto Body>
inline PyMethodDef method(const char* doc) {
  static_assert(detail::BodyTraits<decltype(Body)>::arity == Sig.parameters.size(),
                "the body takes one value per parameter");
  return PyMethodDef{Sig.function.data(),
                     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry<Sig, Body>)),
                     METH_VARARGS | METH_KEYWORDS, doc};
}

}  // namespace vyr::python
