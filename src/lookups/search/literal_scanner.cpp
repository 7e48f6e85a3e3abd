#include "lookups/search/literal_scanner.hpp"

#include <hs.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "common/ascii.hpp"

namespace vyr::search {
namespace {

// hs_scan takes lengths as unsigned int; longer texts go in overlapping pieces.
constexpr std::size_t kPieceSize = std::size_t{1} << 30;

template <class OnMatch>
int on_hs_match(unsigned int id, unsigned long long /*from*/, unsigned long long to,
                unsigned int /*flags*/, void* context) {
  return (*static_cast<OnMatch*>(context))(id, static_cast<std::size_t>(to)) ? 0 : 1;
}

bool is_ascii_letter(char c) {
  return ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z';
}

struct MatcherInput {
  std::vector<std::string> texts;
  std::vector<unsigned> flags;
};

// The strings as the matcher takes them: every ASCII case variant of one text (as case-
// insensitive patterns give) becomes that text matched without regard to ASCII case, which
// the matcher does far quicker than dozens of variants.
MatcherInput matcher_input(const std::vector<std::string>& literals) {
  std::map<std::string, std::set<std::string>> by_lower_form;
  for (const std::string& literal : literals) by_lower_form[ascii_lower(literal)].insert(literal);
  MatcherInput input;
  for (const auto& [lower, forms] : by_lower_form) {
    const auto letters =
        static_cast<std::size_t>(std::count_if(lower.begin(), lower.end(), is_ascii_letter));
    if (letters > 0 && letters < 32 && forms.size() == std::size_t{1} << letters) {
      input.texts.push_back(lower);
      input.flags.push_back(HS_FLAG_CASELESS);
      continue;
    }
    for (const std::string& form : forms) {
      input.texts.push_back(form);
      input.flags.push_back(0);
    }
  }
  return input;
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
  if (std::any_of(literals.begin(), literals.end(), [](const auto& s) { return s.empty(); })) {
    return std::nullopt;
  }
  const MatcherInput input = matcher_input(literals);
  LiteralScanner scanner;
  // One string needs no matcher to be compiled (which takes milliseconds).
  if (input.texts.size() == 1 && input.flags.front() == 0) {
    scanner.single_.emplace(input.texts.front());
    scanner.lengths_.push_back(input.texts.front().size());
    return scanner;
  }
  std::vector<const char*> texts;
  std::vector<unsigned> ids;
  for (const std::string& text : input.texts) {
    texts.push_back(text.data());
    ids.push_back(static_cast<unsigned>(ids.size()));
    scanner.lengths_.push_back(text.size());
  }
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(texts.data(), input.flags.data(), ids.data(), scanner.lengths_.data(),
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
  if (single_) {
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t start = single_->find(text, from);
      if (start == std::string_view::npos) return;
      if (!on_match(0u, start + lengths_.front())) return;
      from = start + 1;
    }
    return;
  }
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
