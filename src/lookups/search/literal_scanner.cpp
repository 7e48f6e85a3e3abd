#include "lookups/search/literal_scanner.hpp"

#include <hs.h>

#include <algorithm>
#include <limits>

namespace vyr::search {
namespace {

// hs_scan takes lengths as unsigned int; longer texts go in overlapping pieces.
constexpr std::size_t kPieceSize = std::size_t{1} << 30;

template <class OnMatch>
int on_hs_match(unsigned int id, unsigned long long /*from*/, unsigned long long to,
                unsigned int /*flags*/, void* context) {
  return (*static_cast<OnMatch*>(context))(id, static_cast<std::size_t>(to)) ? 0 : 1;
}

}  // namespace

void LiteralScanner::FreeDatabase::operator()(hs_database* database) const {
  hs_free_database(database);
}

void LiteralScanner::FreeScratch::operator()(hs_scratch* scratch) const {
  hs_free_scratch(scratch);
}

std::optional<LiteralScanner> LiteralScanner::build(const std::vector<std::string>& literals) {
  if (literals.empty() || literals.size() > std::numeric_limits<unsigned>::max()) {
    return std::nullopt;
  }
  std::vector<const char*> texts;
  std::vector<unsigned> ids;
  LiteralScanner scanner;
  for (const std::string& literal : literals) {
    if (literal.empty()) return std::nullopt;
    texts.push_back(literal.data());
    ids.push_back(static_cast<unsigned>(ids.size()));
    scanner.lengths_.push_back(literal.size());
  }
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(texts.data(), nullptr, ids.data(), scanner.lengths_.data(),
                           static_cast<unsigned>(texts.size()), HS_MODE_BLOCK, nullptr, &database,
                           &error) != HS_SUCCESS) {
    hs_free_compile_error(error);
    return std::nullopt;
  }
  scanner.database_.reset(database);
  hs_scratch_t* scratch = nullptr;
  if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS) return std::nullopt;
  scanner.scratch_.reset(scratch);
  return scanner;
}

// Calls on_match(string id, end offset in text) until it returns false.
template <class OnMatch>
void LiteralScanner::scan(std::string_view text, OnMatch on_match) const {
  const std::size_t overlap = *std::max_element(lengths_.begin(), lengths_.end()) - 1;
  std::size_t offset = 0;
  bool going = true;
  while (going) {
    const std::size_t size = std::min(text.size() - offset, kPieceSize);
    auto in_piece = [&](unsigned id, std::size_t end) {
      going = on_match(id, offset + end);
      return going;
    };
    hs_scan(database_.get(), text.data() + offset, static_cast<unsigned>(size), 0, scratch_.get(),
            on_hs_match<decltype(in_piece)>, &in_piece);
    if (offset + size == text.size()) break;
    offset += size - overlap;
  }
}

bool LiteralScanner::found_in(std::string_view text) const {
  bool found = false;
  scan(text, [&](unsigned, std::size_t) {
    found = true;
    return false;
  });
  return found;
}

void LiteralScanner::for_each_start(std::string_view text,
                                    const std::function<bool(std::size_t start)>& on_start) const {
  scan(text, [&](unsigned id, std::size_t end) { return on_start(end - lengths_[id]); });
}

}  // namespace vyr::search
