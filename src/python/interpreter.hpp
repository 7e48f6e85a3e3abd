// Calls into the host interpreter that module code makes: imports, attributes, calls,
// and running source text as a module. Every function expects the GIL to be held.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "python/failure.hpp"

namespace vyr::python {

// `import name`, through sys.modules and the import hooks.
PyResult<Object> import_module(const std::string& name);

PyResult<Object> get_attribute(const Object& object, std::string_view name);

// The attribute, or no value when reading it raises AttributeError (or a subclass of it);
// any other exception is the failure.
PyResult<std::optional<Object>> optional_attribute(const Object& object, std::string_view name);

// str(object) and repr(object).
PyResult<Object> str_of(const Object& object);
PyResult<Object> repr_of(const Object& object);

// The object's type.
Object type_of(const Object& object);

// The namespace dictionary of a module object; no value for any other object.
std::optional<Object> module_namespace(const Object& module);

// callable(*arguments)
PyResult<Object> call(const Object& callable, std::vector<Object> arguments);

// object.name(*arguments)
PyResult<Object> call_attribute(const Object& object, const std::string& name,
                                std::vector<Object> arguments);

// callable(*arguments) for its side effects: its result and any exception it raises are
// dropped, except KeyboardInterrupt and SystemExit (subclasses included), which ask the
// program to stop and are the failure, and PanicException, whose abort resumes (see
// resume_panic).
PyResult<void> call_dropping_exceptions(const Object& callable, std::vector<Object> arguments);

// Runs the handlers of the signals that arrived since the interpreter last looked, as the
// interpreter itself does between two steps of Python code: only on the main thread. The
// exception a handler raised (KeyboardInterrupt for Ctrl-C) is the failure.
PyResult<void> run_signal_handlers();

// Compiles `source` as the code of a module whose file is `file_name`.
PyResult<Object> compile_module_source(const std::string& source, const std::string& file_name);

// Executes `code` as the module `module_name` (reusing the one in sys.modules, or creating
// and registering it), with `__file__` set to `file_name`; the module must come out a module.
// When execution fails the interpreter removes the name from sys.modules again.
PyResult<Object> execute_as_module(const std::string& module_name, const Object& code,
                                   const std::string& file_name);

Object none();

// sys.is_finalizing(); a sys module too far gone to answer counts as finalizing.
bool interpreter_is_finalizing();

}  // namespace vyr::python
