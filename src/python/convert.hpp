// Converting bound arguments into the values a function body takes, and its results back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "python/failure.hpp"

namespace vyr::python {

// An optional object argument (a callback): absent or None gives no value; any other
// object is taken as it is.
using OptionalObject = std::optional<Object>;

// A conversion failure of `parameter` as the caller sees it: a TypeError gets the prefix
// "argument '<parameter>': " (keeping the original as its cause); anything else is unchanged.
Failure argument_failure(std::string_view parameter, Failure failure);

// How a slot (borrowed, null when not given) becomes a parameter of type T.
template <class T>
struct ArgumentConverter;

template <>
struct ArgumentConverter<std::string> {
  static PyResult<std::string> convert(std::string_view parameter, PyObject* slot);
};

template <>
struct ArgumentConverter<std::optional<std::string>> {
  static PyResult<std::optional<std::string>> convert(std::string_view parameter, PyObject* slot);
};

template <>
struct ArgumentConverter<OptionalObject> {
  static PyResult<OptionalObject> convert(std::string_view parameter, PyObject* slot);
};

// An integer argument: an int (bool included) is read directly, any other object through
// its __index__; the value must fit 64 bits (else the interpreter's OverflowError).
template <>
struct ArgumentConverter<std::int64_t> {
  static PyResult<std::int64_t> convert(std::string_view parameter, PyObject* slot);
};

// How a body's result becomes a new Python object.
PyResult<Object> to_python(std::string_view text);
PyResult<Object> to_python(std::int64_t number);
inline PyResult<Object> to_python(Object object) {
  return object;
}

}  // namespace vyr::python
