// Text between C++ (UTF-8 std::string) and Python str.
#pragma once

#include <string>
#include <string_view>

#include "python/failure.hpp"

namespace vyr::python {

// A new str from UTF-8 text; invalid sequences become U+FFFD.
PyResult<Object> to_str(std::string_view utf8);

// The UTF-8 text of a str; a lone surrogate raises the interpreter's UnicodeEncodeError.
PyResult<std::string> utf8_of(PyObject* str);

// The text of a str with lone surrogates replaced by U+FFFD; never fails.
std::string lossy_text_of(PyObject* str);

// `__qualname__` of a type object, "?" when it cannot be read.
std::string qualname(PyObject* type);

// `__qualname__` of the object's type.
std::string type_qualname(PyObject* object);

// TypeError "'<type>' object cannot be cast as '<target>'" for an object of the wrong type.
Failure cannot_cast(PyObject* object, std::string_view target);

// `object` as a str, or the cast error.
PyResult<std::string> utf8_of_str(PyObject* object);

}  // namespace vyr::python
