#include "python/arguments.hpp"

#include <string>

#include "python/text.hpp"

namespace vyr::python {
namespace {

std::string function_label(const Signature& signature) {
  return std::string(signature.function) + "()";
}

std::string too_many_positional(const Signature& signature, std::size_t given) {
  const std::size_t total = signature.parameters.size();
  const std::string takes =
      signature.required == total
          ? std::to_string(total)
          : "from " + std::to_string(signature.required) + " to " + std::to_string(total);
  return function_label(signature) + " takes " + takes + " positional arguments but " +
         std::to_string(given) + (given == 1 ? " was" : " were") + " given";
}

std::string quoted(std::string_view name) {
  std::string text(1, '\'');
  text.append(name).push_back('\'');
  return text;
}

// 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
std::string quoted_list(const std::vector<std::string_view>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    list += quoted(names[i]);
  }
  return list;
}

std::string missing_required(const Signature& signature,
                             const std::vector<std::string_view>& missing) {
  return function_label(signature) + " missing " + std::to_string(missing.size()) +
         (missing.size() == 1 ? " required positional argument: "
                              : " required positional arguments: ") +
         quoted_list(missing);
}

// Index of the parameter named by `keyword`, or the parameter count when none is.
std::size_t parameter_index(const Signature& signature, PyObject* keyword) {
  for (std::size_t i = 0; i < signature.parameters.size(); ++i) {
    const std::string name(signature.parameters[i]);
    if (PyUnicode_CompareWithASCIIString(keyword, name.c_str()) == 0) return i;
  }
  return signature.parameters.size();
}

}  // namespace

PyResult<ArgumentSlots> bind_arguments(const Signature& signature, PyObject* positional,
                                       PyObject* keywords) {
  const std::size_t total = signature.parameters.size();
  const auto given = static_cast<std::size_t>(PyTuple_Size(positional));
  if (given > total) return failed(Failure::type_error(too_many_positional(signature, given)));

  ArgumentSlots slots(total, nullptr);
  for (std::size_t i = 0; i < given; ++i) {
    slots[i] = PyTuple_GetItem(positional, static_cast<Py_ssize_t>(i));
  }

  if (keywords != nullptr) {
    PyObject* keyword = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t position = 0;
    while (PyDict_Next(keywords, &position, &keyword, &value)) {
      if (!PyUnicode_Check(keyword)) {
        return failed(Failure::type_error(function_label(signature) + " keywords must be strings"));
      }
      const std::size_t index = parameter_index(signature, keyword);
      if (index == total) {
        return failed(Failure::type_error(function_label(signature) +
                                          " got an unexpected keyword argument " +
                                          quoted(lossy_text_of(keyword))));
      }
      if (slots[index] != nullptr) {
        return failed(Failure::type_error(function_label(signature) +
                                          " got multiple values for argument " +
                                          quoted(signature.parameters[index])));
      }
      slots[index] = value;
    }
  }

  std::vector<std::string_view> missing;
  for (std::size_t i = 0; i < signature.required; ++i) {
    if (slots[i] == nullptr) missing.push_back(signature.parameters[i]);
  }
  if (!missing.empty()) return failed(Failure::type_error(missing_required(signature, missing)));
  return slots;
}

}  // namespace vyr::python
