// The module's entry: PyInit_vyr_utils, init_module and the function table.
// Each table row names the body of its Python function.
#include <array>
#include <string_view>

#include "analyzers/context_functions.hpp"
#include "lookups/search/search_functions.hpp"
#include "python/function.hpp"
#include "python/module_builder.hpp"
#include "python/text.hpp"

namespace vyr {
namespace {

using namespace std::string_view_literals;

constexpr const char* kVersion = "0.3.1";

constexpr std::array kGetContextParameters{"file_path"sv, "method_name"sv, "class_name"sv};
constexpr python::Signature kGetContext{"get_context", kGetContextParameters, 2};

constexpr std::array kGetFileOutlineParameters{"file_path"sv};
constexpr python::Signature kGetFileOutline{"get_file_outline", kGetFileOutlineParameters, 1};

constexpr std::array kSearchParameters{"root"sv, "pattern"sv, "file_pattern"sv};
constexpr python::Signature kRgSearch{"rg_search", kSearchParameters, 3};
constexpr python::Signature kRgSearchFiles{"rg_search_files", kSearchParameters, 3};

// Doc strings are "<text signature>\n--\n\n<docstring>": the interpreter derives
// __text_signature__ and __doc__ from them.
std::array kFunctions{
    python::method<kGetContext, analyzers::py_get_context>(
        "get_context(file_path, method_name, class_name=None)\n--\n\n"
        "Main entry point for context gathering"),
    python::method<kGetFileOutline, analyzers::py_get_file_outline>(
        "get_file_outline(file_path)\n--\n\n"
        "Get file outline (classes and functions) for UI method selection"),
    python::method<kRgSearch, search::py_rg_search>("rg_search(root, pattern, file_pattern)\n--\n\n"
                                                    "Python wrapper for search function"),
    python::method<kRgSearchFiles, search::py_rg_search_files>(
        "rg_search_files(root, pattern, file_pattern)\n--\n\n"
        "Python wrapper for search_files function"),
};

PyModuleDef kModuleDefinition{
    PyModuleDef_HEAD_INIT,
    "vyr_utils",
    "VYR Utils - the native core for Python test generation\n"
    "Initialisation runs automatically when Python executes `import vyr_utils`.",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

python::PyResult<void> init_module(PyObject* module) {
  auto version = python::to_str(kVersion);
  if (!version) return python::failed(std::move(version.error()));
  if (auto added = python::add_attribute(module, "__version__", std::move(*version)); !added) {
    return added;
  }
  for (PyMethodDef& function : kFunctions) {
    if (auto added = python::add_function(module, function); !added) return added;
  }
  return {};
}

}  // namespace vyr

PyMODINIT_FUNC PyInit_vyr_utils() {
  return vyr::python::initialize_module_once(vyr::kModuleDefinition, vyr::init_module);
}
