#include "lookups/search/expression.hpp"

#include <string.h>

#include "lookups/search/pattern_rewrite.hpp"
#include "lookups/search/regex_error.hpp"

namespace vyr::search {
namespace {

// RE2 gives two thirds of its memory budget to the program (the rest to match caches).
constexpr long long kMemoryBudget = kPatternSizeLimit * 3 / 2;

re2::RE2::Options expression_options() {
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kMemoryBudget);
  return options;
}

// RE2's reason without the fragment it appends.
std::string_view reason_of(const re2::RE2& failed) {
  std::string_view reason = failed.error();
  const std::string& fragment = failed.error_arg();
  if (!fragment.empty() && reason.ends_with(fragment) &&
      reason.substr(0, reason.size() - fragment.size()).ends_with(": ")) {
    reason.remove_suffix(fragment.size() + 2);
  }
  return reason;
}

// Where a fragment of RE2's error lies in the pattern; nothing when it is not there.
std::optional<PatternSpan> span_of(std::string_view pattern, const std::string& fragment) {
  const std::size_t begin = fragment.empty() ? std::string_view::npos : pattern.find(fragment);
  if (begin == std::string_view::npos) return std::nullopt;
  return PatternSpan{begin, begin + fragment.size()};
}

// The part of the pattern as written that RE2's error names (the whole pattern when unknown).
// RE2 read the rewritten form, so its fragment is looked up in the pattern; failing that, the
// pattern as written is asked, but only when RE2 rejects it for the same reason (it also fails
// on syntax that the rewrite supplies, such as \u escapes, and would name the wrong fault).
PatternSpan faulty_part(std::string_view pattern, const re2::RE2& failed) {
  if (failed.error_code() == re2::RE2::ErrorTrailingBackslash) {
    return PatternSpan{pattern.size() - 1, pattern.size()};
  }
  if (auto span = span_of(pattern, failed.error_arg())) return *span;
  const re2::RE2 as_written(pattern, expression_options());
  if (!as_written.ok() && as_written.error_code() == failed.error_code()) {
    if (auto span = span_of(pattern, as_written.error_arg())) return *span;
  }
  return PatternSpan{0, pattern.size()};
}

// The message of a rewritten form that failed, showing the pattern as the user wrote it.
std::string compile_error(std::string_view pattern, const re2::RE2& failed) {
  if (failed.error_code() == re2::RE2::ErrorPatternTooLarge) return regex_size_error();
  return regex_parse_error(pattern, faulty_part(pattern, failed), reason_of(failed));
}

Result<std::unique_ptr<re2::RE2>> compile(std::string_view pattern, const std::string& form) {
  auto compiled = std::make_unique<re2::RE2>(form, expression_options());
  if (!compiled->ok()) return fail(compile_error(pattern, *compiled));
  return compiled;
}

bool is_plain_text(std::string_view pattern) {
  return !pattern.empty() && pattern.find_first_of("\\.+*?()|[]{}^$") == std::string_view::npos;
}

}  // namespace

Result<Expression> compile_expression(std::string_view pattern) {
  const RewrittenPattern rewritten = rewrite_pattern(pattern);
  auto exact = compile(pattern, rewritten.exact);
  if (!exact) return std::unexpected(std::move(exact.error()));
  auto line_candidates = compile(pattern, rewritten.line_candidates);
  if (!line_candidates) return std::unexpected(std::move(line_candidates.error()));
  Expression expression{std::move(*exact), std::move(*line_candidates), std::nullopt};
  if (is_plain_text(pattern)) expression.literal = std::string(pattern);
  return expression;
}

bool matches_anywhere(const Expression& expression, std::string_view text) {
  if (expression.literal) {
    const std::string& literal = *expression.literal;
    return memmem(text.data(), text.size(), literal.data(), literal.size()) != nullptr;
  }
  return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *expression.exact);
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
