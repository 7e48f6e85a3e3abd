#include "lookups/search/pattern/compiled_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lookups/search/pattern/regex_error.hpp"

namespace {

using vyr::search::kPatternSizeLimit;

uint64_t size_of(const std::string& pattern) {
  auto tree = vyr::search::parse_pattern(pattern);
  EXPECT_TRUE(tree) << pattern;
  if (!tree) return 0;
  vyr::search::bound_empty_repetitions(*tree);
  return vyr::search::compiled_size(*tree, kPatternSizeLimit);
}

std::string with_count(std::string shape, uint32_t count) {
  return shape.replace(shape.find('N'), 1, std::to_string(count));
}

struct Boundary {
  std::string shape;  // N stands for the count
  uint32_t largest;   // the largest count the library accepts
};

// The counts are the library's own, found by asking it: each shape fits with its largest
// count and is over the limit with one more. The library builds a forward and a reverse
// automaton under the same limit; the larger of the two decides.
TEST(CompiledSize, FitsExactlyUpToTheLibrarysLargestCount) {
  const Boundary cases[] = {
      {"a{N}", 327673},
      {"^a{N}", 327674},  // anchored forward, but the reverse automaton has its loop
      {"^a{N}$", 327674},
      {"a{N}$", 327672},  // anchored in reverse only
      {"(?m)^a{N}", 327672},
      {"(?m:^)^a{N}", 327673},
      {"(^a{N})", 327673},
      {"$a{N}", 327672},
      {"x^a{N}", 327671},  // an assertion after a character anchors nothing
      {"a{N,}", 327672},
      {"(?:x|y|z?)b{N}", 327665},
      {"(?:^a)?b{N}", 327669},
      {"(?:^a|b)c{N}", 327668},
      {"[a]{N}", 327673},
      {"(?i)1{N}", 327673},
      {"a{0,N}", 145631},
      {"(?:a?){N}", 100822},
      {"(?:a|b?){N}", 50411},
      {"(?:a|b?|c?){N}", 33182},
      {"(?:a*){N}", 145632},
      {"(?:a+){0,N}", 93620},
      {"(?:(?:a?)*b){N}", 42280},
      {"(?:(?:a|)*b){N}", 37448},
      {"(?:a+b){N}", 100822},
      {"(?:a*?b){N}", 100822},
      {"(?:ab)+?x{N}", 327670},
      {"(?:a{2,5}){N}", 33607},
      {"(a){N}", 109224},  // a capture group adds two states, forward only
      {"(?:a|bc)*x{N}", 327666},
      {"(?:ab|cd){N}", 41609},
      {"(?:abc|abd){N}", 27024},  // a common prefix is factored out
      {"(?:foo|bar|baz){N}", 19709},
      {"(?:foo|foo|foob){N}", 22994},
      {"(?:ba|ca|da|ea|fa){N}", 21844},
      {"(?:ab|ac|ad|b){N}", 31583},  // the reverse trie is the larger one
      {"a{N}(?:b$|c$)", 327667},
      {"(?:a{N}$)+", 327671},
      {"(?:a[0-9]|a[x-z]){N}", 93621},
      {"(?i-u:k){N}", 131069},
      {"(?: \\bab| (?-u:\\b)ac){N}", 35424},
      {"[a-z]{N}", 145632},
      {"(?:[^a]){N}", 10485},
      {".{N}", 10485},
      {"(?s:.){0,N}", 10443},
      {"(?:é|ü){N}", 62414},
      {"[αβγδ]{N}", 79436},
      {"(?i)[a-zé]{N}", 25700},
      {"(?i)(?:ǅ|k|ſ){N}", 23616},
      {"(?:a|é)*(?:ℵ){N}", 109222},
      {"[\\x{100}-\\x{2000}\\x{3000}-\\x{3100}]{N}", 17475},
      {"(?:[^\\x{80}-\\x{10000}]x){N}", 15057},
      {"(?:\\x{10000}|\\x{10FFFF}|é){N}", 26478},
      {"[\\x{80}-\\x{10FFFF}]{N}", 11299},
      // The two classes differ as the library reads them, so nothing is factored out.
      {"(?:[\\x{D7FF}-\\x{E000}]x|[\\x{D7FF}\\x{E000}]y){N}", 15791},
      {"\\w{N}", 209},
      {"(?:\\w|\\d){0,N}", 209},
      {"\\p{L}{N}", 244},
      {"^\\d{N}$", 2046},
      {"\\p{Greek}{N}", 4667},
      {"(?:\\w{1,3}){N}", 69},
      // A run of `a` after the classes finds their size to the byte, which in reverse
      // depends on where each class starts: its cache is keyed by state numbers.
      {"\\w{150}a{N}", 93438},
      {"(?:\\w\\d){150}a{N}", 69465},
      {"(?:\\pL\\d){150}a{N}", 102830},
      {"\\p{Greek}{3000}a{N}", 117040},
      // Where the reverse automaton decides, an assertion at the end spares its loop.
      {"\\w{150}a{N}$", 93439},
      {"\\w{150}(a{N}$)", 93439},
      {"\\w{150}(?:a$){N}", 46766},
      {"$\\w{150}a{N}", 93438},
      {"\\w{150}a{N}(?:b$|c)", 93436},
  };
  for (const auto& [shape, largest] : cases) {
    EXPECT_LE(size_of(with_count(shape, largest)), kPatternSizeLimit) << shape;
    EXPECT_GT(size_of(with_count(shape, largest + 1)), kPatternSizeLimit) << shape;
  }
}

TEST(CompiledSize, LongLiteralsFitUpToTheLibrarysLength) {
  EXPECT_LE(size_of(std::string(327673, 'a')), kPatternSizeLimit);
  EXPECT_GT(size_of(std::string(327674, 'a')), kPatternSizeLimit);
  std::string accents;
  for (int i = 0; i < 163836; ++i) accents += "\xC3\xA9";
  EXPECT_LE(size_of(accents), kPatternSizeLimit);
  EXPECT_GT(size_of(accents + "\xC3\xA9"), kPatternSizeLimit);
}

// Distinct words of 120 letters, so that 3,000 of them make automata over the limit.
std::vector<std::string> long_words(std::size_t count) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < count; ++i) {
    std::string word(120, 'a');
    for (std::size_t n = i, at = 0; n > 0; n /= 26, ++at) word[at] = static_cast<char>('a' + n % 26);
    words.push_back(std::move(word));
  }
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string pattern;
  for (std::size_t i = 0; i < words.size(); ++i) pattern += (i == 0 ? "" : "|") + words[i];
  return pattern;
}

// From 3,000 plain literals on, the library searches for the literals and builds no automaton;
// a group, an assertion or any other part sends the pattern to the automata again.
TEST(CompiledSize, ManyPlainLiteralsBuildNoAutomaton) {
  const std::vector<std::string> words = long_words(3000);
  const std::string alternation = joined(words);
  EXPECT_LE(size_of(alternation), kPatternSizeLimit);
  EXPECT_LE(size_of("(?:" + alternation + ")"), kPatternSizeLimit);
  EXPECT_LE(size_of(alternation + "|" + words.front()), kPatternSizeLimit);
  EXPECT_GT(size_of(joined(std::vector(words.begin() + 1, words.end()))), kPatternSizeLimit);
  const std::string refused[] = {
      "(" + alternation + ")",  "^(?:" + alternation + ")", "(?:" + alternation + ")$",
      alternation + "|",        alternation + "|[ab]c",     "(?i)" + alternation,
  };
  for (const std::string& pattern : refused) {
    EXPECT_GT(size_of(pattern), kPatternSizeLimit) << pattern.substr(0, 8);
  }
}

std::string alternation_of(const std::string& branch, std::size_t copies) {
  return "(?:" + joined(std::vector(copies, branch)) + ")";
}

// A pattern whose every match is one of a few literals, found exactly by the library's literal
// extraction, is answered by a literal search: its automata, over the limit, are never built.
// Each branch below is two automaton states or more, so the copies pass the limit.
TEST(CompiledSize, FewLiteralsSaidOverAndOverBuildNoAutomaton) {
  const std::string twice = alternation_of("(?:abcdefgh){2}", 25000);
  const std::string tens = alternation_of("a{10}", 35000);
  const std::string empties = alternation_of("", 300000);
  const std::string accepted[] = {
      twice,
      tens,
      "x{2}" + tens,
      "[a-j]{2}" + tens,  // 100 literals
      "[a-j]{2}[ab]" + tens,
      "x?" + tens,
      tens + "x??",     // the second literal starts with the first: never found first
      "e[ab]" + tens,  // a common start, but of a common byte
      empties + "a",
      empties + "et(?:[a-j]|[k-p]x)",  // 16 literals with a common start are searched as they are
  };
  for (const std::string& pattern : accepted) {
    EXPECT_EQ(size_of(pattern), 0u) << pattern.substr(0, 20);
  }
  const std::string refused[] = {
      // Alternating branches grow the list past 250 literals: only their starts are kept.
      alternation_of("(?:abcdefgh){2}|(?:abcdefgx){2}", 12500),
      alternation_of("a{10}|b{10}", 17500),
      twice + "\\b",
      "(" + twice + ")",
      twice + "|",
      "^" + twice,
      alternation_of("a{11}", 35000),  // counts over 10 are not followed
      "[a-k]{2}" + tens,                // nor classes over 10 characters
      "[a-j]{2}[abc]" + tens,           // nor lists over 250 literals
      "x{0,2}" + tens,                  // nor counts beyond an optional part
      "z[ab]" + tens,                   // cut to its rare first byte
      "[a-j][ab]" + tens,               // 20 literals, cut to their first four bytes
      tens + "x?",                      // cut to the common start of its two literals
      empties,                          // the empty text is no literal to search
      empties + "et(?:[a-j]|[k-q]x)",   // 17 are cut to their common start
  };
  for (const std::string& pattern : refused) {
    EXPECT_GT(size_of(pattern), kPatternSizeLimit) << pattern.substr(0, 20);
  }
}

TEST(CompiledSize, RepetitionsOfTheEmptyTextCountOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"(?:){4294967295}", "(?:)"},     {"x{0}{4294967295}", "(?:)"},
      {"(?:){1000}{1000}{2}", "(?:)"},  {"a{0}{1000}{1000}{2}", "(?:)"},
      {"(?:\\A|$){5}{7}", "(?:\\A|$)"}, {"(?:a{0}|){9}", "(?:a{0}|)"},
      {"(?:\\A|$){0,5}", "(?:\\A|$)?"},   {"(?:$){4294967295}", "(?:$)"},
  };
  for (const auto& [repeated, once] : cases)
    EXPECT_EQ(size_of(repeated), size_of(once)) << repeated;
}

}  // namespace
