// Finding any of a set of strings in a text at once (Hyperscan's literal matcher, which
// skips through text with SIMD instructions; a SubstringFinder for one string).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookups/search/substring_finder.hpp"

struct hs_database;
struct hs_scratch;

namespace vyr::search {

// For one thread at a time: searches share a scratch area.
class LiteralScanner {
 public:
  // None when the set is empty, holds an empty string, or the processor lacks what the
  // matcher needs.
  static std::optional<LiteralScanner> build(const std::vector<std::string>& literals);

  // Whether the text holds one of the strings.
  bool found_in(std::string_view text) const;

  // Calls on_start with the offset of each occurrence of one of the strings (in no set order,
  // an offset perhaps more than once) until it returns false.
  void for_each_start(std::string_view text,
                      const std::function<bool(std::size_t start)>& on_start) const;

 private:
  struct FreeDatabase {
    void operator()(hs_database* database) const;
  };
  struct FreeScratch {
    void operator()(hs_scratch* scratch) const;
  };
  template <class OnMatch>
  void scan(std::string_view text, OnMatch on_match) const;

  std::optional<SubstringFinder> single_;  // the one string, when there is no database
  std::unique_ptr<hs_database, FreeDatabase> database_;
  std::unique_ptr<hs_scratch, FreeScratch> scratch_;
  std::vector<std::size_t> lengths_;  // by string id
};

}  // namespace vyr::search
