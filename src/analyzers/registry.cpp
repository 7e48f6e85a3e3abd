#include "analyzers/registry.hpp"

#include <array>

namespace vyr::analyzers {
namespace {

constexpr char kCallSitesSource[] = {
#include "embedded/call_sites.py.inc"
};

constexpr EmbeddedScript kCallSites{"call_sites", "embedded_call_sites", "embedded_call_sites.py",
                                    std::string_view(kCallSitesSource, sizeof kCallSitesSource)};

constexpr char kClassDefinitionsSource[] = {
#include "embedded/class_definitions.py.inc"
};

constexpr EmbeddedScript kClassDefinitions{
    "class_definitions", "embedded_class_definitions", "embedded_class_definitions.py",
    std::string_view(kClassDefinitionsSource, sizeof kClassDefinitionsSource)};

constexpr char kInheritorsSource[] = {
#include "embedded/inheritors.py.inc"
};

constexpr EmbeddedScript kInheritors{"inheritors", "embedded_inheritors", "embedded_inheritors.py",
                                     std::string_view(kInheritorsSource, sizeof kInheritorsSource)};

constexpr char kExistingTestsSource[] = {
#include "embedded/existing_tests.py.inc"
};

constexpr EmbeddedScript kExistingTests{
    "existing_tests", "embedded_existing_tests", "embedded_existing_tests.py",
    std::string_view(kExistingTestsSource, sizeof kExistingTestsSource)};

constexpr char kRelatedFilesSource[] = {
#include "embedded/related_files.py.inc"
};

constexpr EmbeddedScript kRelatedFiles{
    "related_files", "embedded_related_files", "embedded_related_files.py",
    std::string_view(kRelatedFilesSource, sizeof kRelatedFilesSource)};

constexpr char kFileOutlineSource[] = {
#include "embedded/file_outline.py.inc"
};

constexpr EmbeddedScript kFileOutline{
    "file_outline", "embedded_file_outline", "embedded_file_outline.py",
    std::string_view(kFileOutlineSource, sizeof kFileOutlineSource)};

constexpr char kTypeReferencesSource[] = {
#include "embedded/type_references.py.inc"
};

constexpr EmbeddedScript kTypeReferences{
    "type_references", "embedded_type_references", "embedded_type_references.py",
    std::string_view(kTypeReferencesSource, sizeof kTypeReferencesSource)};

constexpr char kCalledFunctionsSource[] = {
#include "embedded/called_functions.py.inc"
};

constexpr EmbeddedScript kCalledFunctions{
    "called_functions", "embedded_called_functions", "embedded_called_functions.py",
    std::string_view(kCalledFunctionsSource, sizeof kCalledFunctionsSource)};

constexpr char kImportsSource[] = {
#include "embedded/imports.py.inc"
};

constexpr EmbeddedScript kImports{"imports_used", "embedded_imports", "embedded_imports.py",
                                  std::string_view(kImportsSource, sizeof kImportsSource)};

constexpr char kParamShapesSource[] = {
#include "embedded/param_shapes.py.inc"
};

constexpr EmbeddedScript kParamShapes{
    "param_shapes", "embedded_param_shapes", "embedded_param_shapes.py",
    std::string_view(kParamShapesSource, sizeof kParamShapesSource)};

constexpr char kDecoratorsSource[] = {
#include "embedded/decorators.py.inc"
};

constexpr EmbeddedScript kDecorators{"decorators", "embedded_decorators", "embedded_decorators.py",
                                     std::string_view(kDecoratorsSource, sizeof kDecoratorsSource)};

constexpr char kDocstringsSource[] = {
#include "embedded/docstrings.py.inc"
};

constexpr EmbeddedScript kDocstrings{"docstrings", "embedded_docstrings", "embedded_docstrings.py",
                                     std::string_view(kDocstringsSource, sizeof kDocstringsSource)};

constexpr char kTypeHintsSource[] = {
#include "embedded/type_hints.py.inc"
};

constexpr EmbeddedScript kTypeHints{"type_hints", "embedded_type_hints", "embedded_type_hints.py",
                                    std::string_view(kTypeHintsSource, sizeof kTypeHintsSource)};

constexpr char kVariableFlowSource[] = {
#include "embedded/variable_flow.py.inc"
};

constexpr EmbeddedScript kVariableFlow{
    "variable_flow", "embedded_variable_flow", "embedded_variable_flow.py",
    std::string_view(kVariableFlowSource, sizeof kVariableFlowSource)};

constexpr char kExceptionHandlingSource[] = {
#include "embedded/exception_handling.py.inc"
};

constexpr EmbeddedScript kExceptionHandling{
    "exception_handling", "embedded_exception_handling", "embedded_exception_handling.py",
    std::string_view(kExceptionHandlingSource, sizeof kExceptionHandlingSource)};

// One entry a line, so the run order reads top to bottom.
// clang-format off
constexpr std::array kRegistryOrder{
    &kCallSites,
    &kImports,
    &kParamShapes,
    &kClassDefinitions,
    &kInheritors,
    &kExistingTests,
    &kRelatedFiles,
    &kFileOutline,
    &kDecorators,
    &kDocstrings,
    &kTypeHints,
    &kTypeReferences,
    &kCalledFunctions,
    &kVariableFlow,
    &kExceptionHandling,
};
// clang-format on

}  // namespace

std::vector<Analyzer> build_registry() {
  std::vector<Analyzer> registry;
  registry.reserve(kRegistryOrder.size());
  for (const EmbeddedScript* script : kRegistryOrder) registry.emplace_back(*script);
  return registry;
}

Analyzer file_outline_analyzer() {
  return Analyzer(kFileOutline);
}

}  // namespace vyr::analyzers
