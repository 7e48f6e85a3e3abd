#include "lookups/search/pattern/compiled_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
// count and is over the limit with one more.
TEST(CompiledSize, FitsExactlyUpToTheLibrarysLargestCount) {
  const Boundary cases[] = {
      {"a{N}", 327673},
      {"^a{N}", 327675},  // anchored: no loop in front
      {"(?m)^a{N}", 327672},
      {"a{0,N}", 145631},
      {"(?:a?){N}", 100822},
      {"(?:a|b?){N}", 50411},
      {"(?:a*){N}", 145632},
      {"(?:a+b){N}", 100822},
      {"(?:a*?b){N}", 100822},
      {"(?:a{2,5}){N}", 33607},
      {"(a){N}", 109224},  // a capture group adds two states
      {"(?:a|bc)*x{N}", 327666},
      {"(?:ab|cd){N}", 41609},
      {"(?:abc|abd){N}", 41609},  // a common prefix is factored out
      {"(?:foo|bar|baz){N}", 25954},
      {"[a-z]{N}", 145632},
      {"(?:[^a]){N}", 24714},
      {".{N}", 24714},
      {"(?s:.){0,N}", 22979},
      {"(?:é|ü){N}", 87379},
      {"[αβγδ]{N}", 93621},
      {"(?i)[a-zé]{N}", 38549},
      {"(?i)(?:ǅ|k|ſ){N}", 37448},
      {"(?:a|é)*(?:ℵ){N}", 109222},
      {"[\\x{100}-\\x{2000}\\x{3000}-\\x{3100}]{N}", 29788},
      {"(?:[^\\x{80}-\\x{10000}]x){N}", 24729},
      {"(?:\\x{10000}|\\x{10FFFF}|é){N}", 28493},
      {"[\\x{80}-\\x{10FFFF}]{N}", 25682},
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

TEST(CompiledSize, RepetitionsOfTheEmptyTextCountOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"(?:){4294967295}", "(?:)"},     {"x{0}{4294967295}", "(?:)"},
      {"(?:){1000}{1000}{2}", "(?:)"},  {"a{0}{1000}{1000}{2}", "(?:)"},
      {"(?:\\A|$){5}{7}", "(?:\\A|$)"}, {"(?:a{0}|){9}", "(?:a{0}|)"},
      {"(?:\\A|$){0,5}", "(?:\\A|$)?"},
  };
  for (const auto& [repeated, once] : cases)
    EXPECT_EQ(size_of(repeated), size_of(once)) << repeated;
}

}  // namespace
