// Turns a pattern written for Unicode-aware Perl-style syntax into what RE2 reads the same way:
// \d \s \w and their negations become Unicode classes, \u escapes become \x{...}, and
// (?<name>...) becomes (?P<name>...). Invalid patterns pass through for RE2 to report.
#pragma once

#include <string>
#include <string_view>

namespace vyr::search {

struct RewrittenPattern {
  // Matches what the pattern matches in a whole text.
  std::string exact;
  // Lets ^ and $ (and \A, \z) match at every line start and end, so that searching a whole
  // buffer finds at least every line on which `exact` matches the line alone.
  std::string line_candidates;
};

RewrittenPattern rewrite_pattern(std::string_view pattern);

}  // namespace vyr::search
