#include "analyzers/registry.hpp"

#include <array>

namespace vyr::analyzers {
namespace {

constexpr char kFileOutlineSource[] = {
#include "embedded/file_outline.py.inc"
};

constexpr EmbeddedScript kFileOutline{
    "file_outline", "embedded_file_outline", "embedded_file_outline.py",
    std::string_view(kFileOutlineSource, sizeof kFileOutlineSource)};

constexpr std::array kRegistryOrder{
    &kFileOutline,
};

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
