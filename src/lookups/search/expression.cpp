#include "lookups/search/expression.hpp"

#include <algorithm>
#include <cstdint>

#include "lookups/search/pattern/re2_pattern.hpp"
#include "lookups/search/pattern/regex_error.hpp"

namespace vyr::search {
namespace {

// Matching runs with a budget well over the size limit: a big class repeated (\w{50}) needs
// many states of RE2's DFA, and with too small a cache it falls back to a much slower engine.
// The cache grows only as a search needs it. Whether a pattern is too large was decided
// before, by the library's own measure, so RE2 refuses nothing here in practice.
constexpr long long kMatchingBudget = kPatternSizeLimit * 6;

re2::RE2::Options expression_options() {
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kMatchingBudget);
  return options;
}

// RE2 holds at most 2^24 instructions, which a budget of this size already allows.
constexpr int64_t kLargestBudget = int64_t{1} << 30;

// RE2 reads what the pattern reader wrote, and whether the pattern is too large was decided
// by the library's measure: a program over RE2's budget gets a larger one rather than being
// refused. What RE2 still cannot hold, or refuses for any other reason, would be a fault of
// the reader, shown against the whole pattern.
Result<std::shared_ptr<const re2::RE2>> compile(std::string_view pattern, const std::string& form) {
  re2::RE2::Options options = expression_options();
  auto compiled = std::make_shared<const re2::RE2>(form, options);
  while (compiled->error_code() == re2::RE2::ErrorPatternTooLarge &&
         options.max_mem() < kLargestBudget) {
    options.set_max_mem(std::min<int64_t>(options.max_mem() * 4, kLargestBudget));
    compiled = std::make_shared<const re2::RE2>(form, options);
  }
  if (compiled->ok()) return compiled;
  return fail(
      regex_parse_error(pattern, PatternSpan{0, pattern.size()}, std::nullopt, compiled->error()));
}

}  // namespace

Result<Expression> compile_expression(std::string_view pattern) {
  auto written = read_pattern(pattern);
  if (!written) {
    const PatternError& error = written.error();
    if (error.too_large) return fail(regex_size_error());
    return fail(regex_parse_error(pattern, error.span, error.original, error.reason));
  }
  auto exact = compile(pattern, written->exact);
  if (!exact) return std::unexpected(std::move(exact.error()));
  // A plain literal is found by substring search already.
  std::optional<Prefilter> prefilter = written->literal ? std::nullopt : build_prefilter(pattern);
  std::optional<SubstringFinder> literal;
  if (written->literal) literal.emplace(std::move(*written->literal));
  auto line_candidates = written->line_candidates == written->exact
                             ? exact
                             : compile(pattern, written->line_candidates);
  if (!line_candidates) return std::unexpected(std::move(line_candidates.error()));
  return Expression{std::move(*exact), std::move(*line_candidates), std::move(literal),
                    std::move(prefilter), written->longest, written->long_runs};
}

namespace {

bool pattern_matches(const Expression& expression, const re2::RE2& program,
                     std::string_view text) {
  if (expression.literal) return expression.literal->find(text) != std::string_view::npos;
  return program.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                       re2::RE2::UNANCHORED, nullptr, 0);
}

bool fits(std::string_view text, const std::optional<uint64_t>& longest) {
  return !longest || text.size() <= *longest;
}

}  // namespace

bool matches_anywhere(const Expression& expression, std::string_view text) {
  return fits(text, expression.longest.text) &&
         pattern_matches(expression, *expression.exact, text);
}

// On a line, which holds no line feed, both forms mean the same. For long runs the
// line-boundary form is the quick one: RE2 runs a pattern that ends with \z backwards from
// the end, which is slow for them (see Re2Pattern).
bool matches_line(const Expression& expression, std::string_view line) {
  const re2::RE2& program =
      expression.line_by_line ? *expression.line_candidates : *expression.exact;
  return fits(line, expression.longest.line) && pattern_matches(expression, program, line);
}

std::string glob_to_regex(std::string_view file_pattern) {
  // One pass does both replacements: a dot never becomes a star and the star's own dot
  // comes after the dots were escaped.
  std::string regex;
  for (char c : file_pattern) {
    if (c == '.') {
      regex += "\\.";
    } else if (c == '*') {
      regex += ".*";
    } else {
      regex += c;
    }
  }
  regex += '$';
  return regex;
}

}  // namespace vyr::search
