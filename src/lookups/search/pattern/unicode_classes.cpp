#include "lookups/search/pattern/unicode_classes.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "lookups/search/pattern/unicode_tables/unicode_tables.hpp"

namespace vyr::search {
namespace {

namespace tables = unicode_tables;

constexpr std::string_view kPropertyNotFound = "Unicode property not found";
constexpr std::string_view kValueNotFound = "Unicode property value not found";

// A set, or the text that says why there is none (one of the two above).
using Lookup = std::expected<CodePointSet, std::string_view>;

uint32_t digit_value(char digit) {
  if (digit >= 'A' && digit <= 'Z') return static_cast<uint32_t>(digit - 'A');
  if (digit >= 'a' && digit <= 'z') return static_cast<uint32_t>(digit - 'a' + 26);
  if (digit >= '0' && digit <= '9') return static_cast<uint32_t>(digit - '0' + 52);
  return digit == '-' ? 62 : 63;
}

// Reads the packed ranges of a table entry (the form is described in unicode_tables.hpp).
CodePointSet decode(std::string_view encoded) {
  std::vector<CodePointRange> ranges;
  std::size_t at = 0;
  const auto number = [&] {
    uint32_t value = 0;
    uint32_t digit = 0;
    do {
      digit = digit_value(encoded[at++]);
      value = (value << 5) | (digit & 31);
    } while ((digit & 32) != 0 && at < encoded.size());
    return value;
  };
  char32_t next_free = 0;
  while (at < encoded.size()) {
    const char32_t first = next_free + number();
    const char32_t last = first + number();
    ranges.push_back({first, last});
    next_free = last + 1;
  }
  return CodePointSet(std::move(ranges));
}

std::optional<std::string_view> canonical_name(std::span<const tables::Alias> aliases,
                                               std::string_view normalized) {
  const auto found = std::lower_bound(
      aliases.begin(), aliases.end(), normalized,
      [](const tables::Alias& alias, std::string_view name) { return alias.alias < name; });
  if (found == aliases.end() || found->alias != normalized) return std::nullopt;
  return found->canonical;
}

std::optional<CodePointSet> named_set(std::span<const tables::EncodedSet> sets,
                                      std::string_view canonical) {
  const auto found = std::lower_bound(
      sets.begin(), sets.end(), canonical,
      [](const tables::EncodedSet& set, std::string_view name) { return set.name < name; });
  if (found == sets.end() || found->name != canonical) return std::nullopt;
  return decode(found->ranges);
}

Lookup set_or(std::optional<CodePointSet> set, std::string_view error) {
  if (!set) return std::unexpected(error);
  return std::move(*set);
}

std::span<const tables::Alias> value_names(std::string_view property) {
  for (const tables::PropertyValueNames& names : tables::property_values()) {
    if (names.property == property) return names.values;
  }
  return {};
}

// Property and value names compare loosely: case, blanks, "_" and "-" do not count, nor does
// a leading "is" (but "isc" stays, which would otherwise read as the category "c").
std::string normalized_name(std::string_view name) {
  const bool starts_with_is =
      name.size() >= 2 && (name[0] == 'i' || name[0] == 'I') && (name[1] == 's' || name[1] == 'S');
  std::string out;
  for (std::size_t i = starts_with_is ? 2 : 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == ' ' || byte == '_' || byte == '-' || byte > 0x7F) continue;
    out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
  }
  if (starts_with_is && out == "c") out = "isc";
  return out;
}

// Sets the tables are known to hold.
CodePointSet binary_set(std::string_view canonical) {
  return *named_set(tables::binary_properties(), canonical);
}

CodePointSet category_leaf(std::string_view canonical) {
  return *named_set(tables::general_categories(), canonical);
}

std::optional<std::string_view> canonical_category(const std::string& normalized) {
  if (normalized == "any") return "Any";
  if (normalized == "assigned") return "Assigned";
  if (normalized == "ascii") return "ASCII";
  return canonical_name(value_names("General_Category"), normalized);
}

Lookup category_set(std::string_view canonical) {
  if (canonical == "Any") return CodePointSet::range(0, kMaxCodePoint);
  if (canonical == "ASCII") return CodePointSet::range(0, 0x7F);
  if (canonical == "Assigned") {
    CodePointSet assigned = category_leaf("Unassigned");
    assigned.negate();
    return assigned;
  }
  for (const tables::CategoryGroup& group : tables::category_groups()) {
    if (group.name != canonical) continue;
    CodePointSet united;
    for (std::string_view member : group.members) {
      united.add(category_leaf(member));
    }
    return united;
  }
  // Surrogate has a name but no set: no character is one.
  return set_or(named_set(tables::general_categories(), canonical), kValueNotFound);
}

Lookup script_set(const std::string& normalized) {
  const auto canonical = canonical_name(value_names("Script"), normalized);
  if (!canonical) return std::unexpected(kValueNotFound);
  // Unknown and Katakana_Or_Hiragana have names but no sets.
  return set_or(named_set(tables::scripts(), *canonical), kValueNotFound);
}

// Every code point assigned in the given version (V4_0) or before.
Lookup age_set(std::string_view canonical) {
  std::vector<CodePointRange> ranges;
  for (const tables::EncodedSet& age : tables::ages()) {
    const CodePointSet assigned = decode(age.ranges);
    ranges.insert(ranges.end(), assigned.ranges().begin(), assigned.ranges().end());
    if (age.name == canonical) return CodePointSet(std::move(ranges));
  }
  return std::unexpected(kValueNotFound);  // Unassigned
}

Lookup value_set(std::string_view property, std::string_view canonical) {
  if (property == "Age") return age_set(canonical);
  std::span<const tables::EncodedSet> sets;
  if (property == "Script_Extensions") {
    sets = tables::script_extensions();
  } else if (property == "Grapheme_Cluster_Break") {
    sets = tables::grapheme_cluster_breaks();
  } else if (property == "Sentence_Break") {
    sets = tables::sentence_breaks();
  } else if (property == "Word_Break") {
    sets = tables::word_breaks();
  } else {
    return std::unexpected(kPropertyNotFound);  // a property with named values but no sets
  }
  return set_or(named_set(sets, canonical), kValueNotFound);
}

std::expected<CodePointSet, std::string> reported(Lookup lookup) {
  if (!lookup) return std::unexpected(std::string(lookup.error()));
  return std::move(*lookup);
}

struct AsciiClass {
  std::string_view name;
  std::vector<CodePointRange> ranges;
};

const std::vector<AsciiClass>& ascii_classes() {
  static const std::vector<AsciiClass> classes{
      {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
      {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
      {"ascii", {{0x00, 0x7F}}},
      {"blank", {{'\t', '\t'}, {' ', ' '}}},
      {"cntrl", {{0x00, 0x1F}, {0x7F, 0x7F}}},
      {"digit", {{'0', '9'}}},
      {"graph", {{'!', '~'}}},
      {"lower", {{'a', 'z'}}},
      {"print", {{' ', '~'}}},
      {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
      {"space", {{'\t', '\r'}, {' ', ' '}}},
      {"upper", {{'A', 'Z'}}},
      {"word", {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}},
      {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
  };
  return classes;
}

CodePointSet word_set() {
  CodePointSet word = binary_set("Alphabetic");
  word.add(*category_set("Mark"));
  word.add(category_leaf("Decimal_Number"));
  word.add(category_leaf("Connector_Punctuation"));
  word.add(binary_set("Join_Control"));
  return word;
}

// The sets asked for on every pattern, decoded once.
const CodePointSet& white_space() {
  static const CodePointSet set = binary_set("White_Space");
  return set;
}

const CodePointSet& alphabetic() {
  static const CodePointSet set = binary_set("Alphabetic");
  return set;
}

const CodePointSet& alphanumeric() {
  static const CodePointSet set = [] {
    CodePointSet both = alphabetic();
    both.add(*category_set("Number"));
    return both;
  }();
  return set;
}

const CodePointSet& word() {
  static const CodePointSet set = word_set();
  return set;
}

const CodePointSet& decimal_number() {
  static const CodePointSet set = category_leaf("Decimal_Number");
  return set;
}

}  // namespace

CodePointSet unicode_perl_class(char letter) {
  switch (letter) {
    case 'd':
      return decimal_number();
    case 's':
      return white_space();
    default:
      return word();
  }
}

CodePointSet ascii_perl_class(char letter) {
  return *ascii_class(letter == 'd' ? "digit" : letter == 's' ? "space" : "word");
}

std::optional<CodePointSet> ascii_class(std::string_view name) {
  for (const AsciiClass& ascii : ascii_classes()) {
    if (ascii.name == name) return CodePointSet(ascii.ranges);
  }
  return std::nullopt;
}

std::expected<CodePointSet, std::string> unicode_property(std::string_view name) {
  const std::string normalized = normalized_name(name);
  // "cf", "sc" and "lc" name categories here, not the properties they abbreviate too. Any
  // other property name is taken as one, even where it is no binary property.
  if (normalized != "cf" && normalized != "sc" && normalized != "lc") {
    if (const auto property = canonical_name(tables::property_names(), normalized)) {
      return reported(set_or(named_set(tables::binary_properties(), *property), kPropertyNotFound));
    }
  }
  if (const auto category = canonical_category(normalized)) {
    return reported(category_set(*category));
  }
  if (canonical_name(value_names("Script"), normalized)) return reported(script_set(normalized));
  return std::unexpected(std::string(kPropertyNotFound));
}

std::expected<CodePointSet, std::string> unicode_property(std::string_view name,
                                                          std::string_view value) {
  const std::string normalized_value = normalized_name(value);
  const auto property = canonical_name(tables::property_names(), normalized_name(name));
  if (!property) return std::unexpected(std::string(kPropertyNotFound));
  if (*property == "General_Category") {
    const auto category = canonical_category(normalized_value);
    if (!category) return std::unexpected(std::string(kValueNotFound));
    return reported(category_set(*category));
  }
  if (*property == "Script") return reported(script_set(normalized_value));
  const auto canonical = canonical_name(value_names(*property), normalized_value);
  if (!canonical) return std::unexpected(std::string(kValueNotFound));
  return reported(value_set(*property, *canonical));
}

void close_over_simple_case(CodePointSet& set) {
  const std::span<const tables::CaseFolding> foldings = tables::simple_case_folding();
  std::vector<CodePointRange> added;
  for (const auto& [c, folded] : foldings) {
    if (set.contains(c)) added.push_back({folded, folded});
  }
  CodePointSet with_targets = set;
  with_targets.add(CodePointSet(std::move(added)));
  std::vector<CodePointRange> siblings;
  for (const auto& [c, folded] : foldings) {
    if (with_targets.contains(folded)) siblings.push_back({c, c});
  }
  with_targets.add(CodePointSet(std::move(siblings)));
  set = std::move(with_targets);
}

void close_over_ascii_case(CodePointSet& set) {
  CodePointSet upper = set;
  upper.intersect(CodePointSet::range('a', 'z'));
  CodePointSet lower = set;
  lower.intersect(CodePointSet::range('A', 'Z'));
  for (const CodePointRange& range : upper.ranges()) set.add(range.first - 32, range.last - 32);
  for (const CodePointRange& range : lower.ranges()) set.add(range.first + 32, range.last + 32);
}

void close_over_case(CodePointSet& set, bool unicode) {
  if (unicode) {
    close_over_simple_case(set);
  } else {
    close_over_ascii_case(set);
  }
}

bool is_white_space(char32_t code_point) {
  return white_space().contains(code_point);
}

bool is_alphabetic(char32_t code_point) {
  return alphabetic().contains(code_point);
}

bool is_alphanumeric(char32_t code_point) {
  return alphanumeric().contains(code_point);
}

}  // namespace vyr::search
