#include "lookups/search/pattern/unicode_classes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "lookups/search/pattern/unicode_tables/unicode_tables.hpp"

namespace {

using vyr::search::CodePointSet;
using vyr::search::unicode_property;
namespace tables = vyr::search::unicode_tables;

constexpr std::string_view kFound = "";
constexpr std::string_view kNoProperty = "Unicode property not found";
constexpr std::string_view kNoValue = "Unicode property value not found";

struct NameCase {
  std::string_view name;
  std::optional<std::string_view> value;
  std::string_view error;  // kFound when the class exists
};

std::expected<CodePointSet, std::string> lookup(std::string_view name,
                                                std::optional<std::string_view> value) {
  return value ? unicode_property(name, *value) : unicode_property(name);
}

TEST(UnicodeClasses, NamesResolveAsThePinnedDialectResolvesThem) {
  const NameCase cases[] = {
      // Binary properties, contributory ones included, by name, alias and loose spelling.
      {"Other_Lowercase", std::nullopt, kFound},
      {"OAlpha", std::nullopt, kFound},
      {"Is White Space", std::nullopt, kFound},
      {"Grapheme_Link", std::nullopt, kFound},
      // A property name that is no binary property, or not one the dialect has.
      {"compex", std::nullopt, kNoProperty},
      {"Block", std::nullopt, kNoProperty},
      {"scx", std::nullopt, kNoProperty},
      {"InCB", std::nullopt, kNoProperty},
      {"Foo", std::nullopt, kNoProperty},
      // Categories and scripts alone; "sc", "cf" and "lc" are categories, "isc" is not "c".
      {"Garay", std::nullopt, kFound},
      {"sc", std::nullopt, kFound},
      {"is_L", std::nullopt, kFound},
      {"isc", std::nullopt, kNoProperty},
      {"Assigned", std::nullopt, kFound},
      // Names without a set.
      {"Cs", std::nullopt, kNoValue},
      {"Zzzz", std::nullopt, kNoValue},
      {"Hrkt", std::nullopt, kNoValue},
      // Name and value.
      {"gc", "Cs", kNoValue},
      {"General Category", "letter", kFound},
      {"scx", "Garay", kFound},
      {"sc", "Hrkt", kNoValue},
      {"wb", "E_Base", kNoValue},
      {"wb", "Other", kNoValue},
      {"SB", "ATerm", kFound},
      {"gcb", "ZWJ", kFound},
      {"age", "V4_0", kFound},
      {"age", "v40", kFound},
      {"age", "4.0", kFound},
      {"age", "Unassigned", kNoValue},
      {"age", "4", kNoValue},
      {"age", "Foo", kNoValue},
      // Properties whose values have no names here.
      {"Block", "Greek", kNoValue},
      {"WSpace", "L", kNoValue},
      {"Foo", "L", kNoProperty},
  };
  for (const auto& [name, value, error] : cases) {
    const auto set = lookup(name, value);
    const std::string label = std::string(name) + "=" + std::string(value.value_or("-"));
    if (error == kFound) {
      ASSERT_TRUE(set) << label << ": " << set.error();
      EXPECT_FALSE(set->empty()) << label;
    } else {
      ASSERT_FALSE(set) << label;
      EXPECT_EQ(set.error(), error) << label;
    }
  }
}

struct MemberCase {
  std::string_view name;
  std::optional<std::string_view> value;
  char32_t code_point;
  bool member;
};

TEST(UnicodeClasses, SetsAreUnicode16s) {
  const MemberCase cases[] = {
      {"Garay", std::nullopt, 0x10D40, true},  // Garay is new in 16.0
      {"Garay", std::nullopt, 0x10D3F, false},
      {"Garay", std::nullopt, 0x10D8F, true},
      {"Garay", std::nullopt, 0x10D90, false},
      {"Other_Lowercase", std::nullopt, 0x02B0, true},
      {"Other_Lowercase", std::nullopt, 'a', false},
      {"Other_Alphabetic", std::nullopt, 0x0345, true},
      {"L", std::nullopt, 0x10D4A, true},  // groups unite their categories
      {"Other", std::nullopt, 0x0378, true},
      {"Assigned", std::nullopt, 0x0378, false},
      {"Assigned", std::nullopt, 0x10D4A, true},
      // An age holds what that version and the ones before assigned.
      {"age", "V4_0", 'A', true},
      {"age", "V4_0", 0x0221, true},
      {"age", "V3_2", 0x0221, false},
      {"age", "V4_0", 0x0237, false},
      {"age", "V16_0", 0x10D40, true},
      {"age", "V15_1", 0x10D40, false},
      {"scx", "Arab", 0x060C, true},  // used by several scripts
      {"sc", "Arab", 0x060C, false},
  };
  for (const auto& [name, value, code_point, member] : cases) {
    const auto set = lookup(name, value);
    ASSERT_TRUE(set) << name;
    EXPECT_EQ(set->contains(code_point), member)
        << name << " " << std::hex << static_cast<uint32_t>(code_point);
  }
}

TEST(UnicodeClasses, PerlClassesAndCaptureNameCharactersAreUnicode16s) {
  const CodePointSet word = vyr::search::unicode_perl_class('w');
  const CodePointSet digit = vyr::search::unicode_perl_class('d');
  const CodePointSet space = vyr::search::unicode_perl_class('s');
  for (const char32_t c :
       std::initializer_list<char32_t>{0x10D4A, 0x11BC0, 0x16D43, 0x1E5D0, 0x200D, '_'}) {
    EXPECT_TRUE(word.contains(c)) << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_FALSE(word.contains(0x10D8E));
  for (const char32_t c :
       std::initializer_list<char32_t>{0x10D40, 0x11BF0, 0x16D70, 0x1E5F1, 0x16130, 0x1CCF9}) {
    EXPECT_TRUE(digit.contains(c)) << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_TRUE(space.contains(0x0085));
  EXPECT_FALSE(space.contains(0x200B));
  EXPECT_TRUE(vyr::search::is_alphabetic(0x10D4A));
  EXPECT_FALSE(vyr::search::is_alphabetic(0x10D40));
  EXPECT_TRUE(vyr::search::is_alphanumeric(0x10D40));
  EXPECT_FALSE(vyr::search::is_alphanumeric('_'));
  EXPECT_TRUE(vyr::search::is_white_space(0x3000));
  EXPECT_FALSE(vyr::search::is_white_space(0x180E));
}

TEST(UnicodeClasses, SimpleCaseFoldingClosesOverWholeOrbits) {
  const std::pair<char32_t, CodePointSet> cases[] = {
      {0x1FD3, CodePointSet({{0x0390, 0x0390}, {0x1FD3, 0x1FD3}})},  // paired in 16.0
      {'k', CodePointSet({{'K', 'K'}, {'k', 'k'}, {0x212A, 0x212A}})},
      {0x212A, CodePointSet({{'K', 'K'}, {'k', 'k'}, {0x212A, 0x212A}})},
      {0x03C3, CodePointSet({{0x03A3, 0x03A3}, {0x03C2, 0x03C3}})},
      {'1', CodePointSet::single('1')},
  };
  for (const auto& [c, orbit] : cases) {
    CodePointSet set = CodePointSet::single(c);
    vyr::search::close_over_simple_case(set);
    EXPECT_EQ(set, orbit) << std::hex << static_cast<uint32_t>(c);
  }
}

// The lookups search the tables by halves, so each must be sorted without repeats.
template <typename Range, typename Key>
void expect_strictly_sorted(const Range& range, Key key, std::string_view table) {
  for (std::size_t i = 1; i < range.size(); ++i) {
    EXPECT_LT(key(range[i - 1]), key(range[i])) << table << " at " << i;
  }
}

TEST(UnicodeTables, AreSortedForTheirLookups) {
  const auto alias = [](const tables::Alias& a) { return a.alias; };
  const auto name = [](const tables::EncodedSet& s) { return s.name; };
  expect_strictly_sorted(tables::property_names(), alias, "property names");
  for (const tables::PropertyValueNames& values : tables::property_values()) {
    expect_strictly_sorted(values.values, alias, values.property);
  }
  expect_strictly_sorted(tables::general_categories(), name, "categories");
  expect_strictly_sorted(tables::scripts(), name, "scripts");
  expect_strictly_sorted(tables::script_extensions(), name, "script extensions");
  expect_strictly_sorted(tables::binary_properties(), name, "binary properties");
  expect_strictly_sorted(tables::grapheme_cluster_breaks(), name, "grapheme cluster breaks");
  expect_strictly_sorted(tables::sentence_breaks(), name, "sentence breaks");
  expect_strictly_sorted(tables::word_breaks(), name, "word breaks");
  expect_strictly_sorted(
      tables::simple_case_folding(), [](const tables::CaseFolding& f) { return f.code_point; },
      "case folding");
}

}  // namespace
