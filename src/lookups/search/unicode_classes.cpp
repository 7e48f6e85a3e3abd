#include "lookups/search/unicode_classes.hpp"

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uset.h>

namespace vyr::search {
namespace {

constexpr std::string_view kPropertyNotFound = "Unicode property not found";
constexpr std::string_view kValueNotFound = "Unicode property value not found";

struct SetCloser {
  void operator()(USet* set) const { uset_close(set); }
};
using IcuSet = std::unique_ptr<USet, SetCloser>;

CodePointSet from_icu(const USet* icu) {
  std::vector<CodePointRange> ranges;
  const int32_t count = uset_getItemCount(icu);
  for (int32_t i = 0; i < count; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Items past the ranges are strings (of emoji sequences), which no class holds.
    if (uset_getItem(icu, i, &first, &last, nullptr, 0, &status) != 0 || U_FAILURE(status)) {
      continue;
    }
    ranges.push_back({static_cast<char32_t>(first), static_cast<char32_t>(last)});
  }
  return CodePointSet(std::move(ranges));
}

CodePointSet property_set(UProperty property, int32_t value) {
  IcuSet icu(uset_openEmpty());
  UErrorCode status = U_ZERO_ERROR;
  uset_applyIntPropertyValue(icu.get(), property, value, &status);
  return U_FAILURE(status) ? CodePointSet() : from_icu(icu.get());
}

CodePointSet category_set(uint32_t mask) {
  return property_set(UCHAR_GENERAL_CATEGORY_MASK, static_cast<int32_t>(mask));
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

bool is_icu_only(UProperty property) {
  switch (property) {
    case UCHAR_POSIX_ALNUM:
    case UCHAR_POSIX_BLANK:
    case UCHAR_POSIX_GRAPH:
    case UCHAR_POSIX_PRINT:
    case UCHAR_POSIX_XDIGIT:
    case UCHAR_CASE_SENSITIVE:
    case UCHAR_NFD_INERT:
    case UCHAR_NFKD_INERT:
    case UCHAR_NFC_INERT:
    case UCHAR_NFKC_INERT:
    case UCHAR_SEGMENT_STARTER:
      return true;
    default:
      return property >= UCHAR_BASIC_EMOJI && property < UCHAR_BINARY_LIMIT;
  }
}

std::optional<CodePointSet> general_category(const std::string& value) {
  if (value == "any") return CodePointSet::range(0, kMaxCodePoint);
  if (value == "ascii") return CodePointSet::range(0, 0x7F);
  if (value == "assigned") {
    CodePointSet assigned = category_set(U_GC_CN_MASK);
    assigned.negate();
    return assigned;
  }
  const int32_t mask = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, value.c_str());
  if (mask == UCHAR_INVALID_CODE) return std::nullopt;
  return category_set(static_cast<uint32_t>(mask));
}

// The set of one value of an enumerated property; `values` names the property whose value
// names apply (script extensions take the names of scripts).
std::optional<CodePointSet> enumerated_value(UProperty property, const std::string& value,
                                             UProperty values) {
  const int32_t code = u_getPropertyValueEnum(values, value.c_str());
  if (code == UCHAR_INVALID_CODE) return std::nullopt;
  return property_set(property, code);
}

std::optional<CodePointSet> enumerated_value(UProperty property, const std::string& value) {
  return enumerated_value(property, value, property);
}

// Every code point assigned in the given Unicode version or before.
std::optional<CodePointSet> age(const std::string& value) {
  IcuSet icu(uset_openEmpty());
  UErrorCode status = U_ZERO_ERROR;
  const std::u16string property = u"Age";
  std::u16string version(value.begin(), value.end());
  uset_applyPropertyAlias(icu.get(), reinterpret_cast<const UChar*>(property.data()),
                          static_cast<int32_t>(property.size()),
                          reinterpret_cast<const UChar*>(version.data()),
                          static_cast<int32_t>(version.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return from_icu(icu.get());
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

// Pairs of a code point and its simple case folding, where the two differ.
const std::vector<std::pair<char32_t, char32_t>>& case_foldings() {
  static const std::vector<std::pair<char32_t, char32_t>> foldings = [] {
    std::vector<std::pair<char32_t, char32_t>> pairs;
    for (UChar32 c = 0; c <= static_cast<UChar32>(kMaxCodePoint); ++c) {
      const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
      if (folded != c) pairs.emplace_back(c, folded);
    }
    return pairs;
  }();
  return foldings;
}

}  // namespace

CodePointSet unicode_perl_class(char letter) {
  switch (letter) {
    case 'd':
      return category_set(U_GC_ND_MASK);
    case 's':
      return property_set(UCHAR_WHITE_SPACE, 1);
    default: {
      CodePointSet word = property_set(UCHAR_ALPHABETIC, 1);
      word.add(category_set(U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK));
      word.add(property_set(UCHAR_JOIN_CONTROL, 1));
      return word;
    }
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
  // "cf", "sc" and "lc" name categories here, not the properties they abbreviate too.
  if (normalized != "cf" && normalized != "sc" && normalized != "lc") {
    const UProperty property = u_getPropertyEnum(normalized.c_str());
    if (property != UCHAR_INVALID_CODE) {
      if (property >= UCHAR_BINARY_START && property < UCHAR_BINARY_LIMIT &&
          !is_icu_only(property)) {
        return property_set(property, 1);
      }
      return std::unexpected(std::string(kPropertyNotFound));
    }
  }
  if (auto category = general_category(normalized)) return *category;
  if (auto script = enumerated_value(UCHAR_SCRIPT, normalized)) return *script;
  return std::unexpected(std::string(kPropertyNotFound));
}

std::expected<CodePointSet, std::string> unicode_property(std::string_view name,
                                                          std::string_view value) {
  const std::string normalized_value = normalized_name(value);
  std::optional<CodePointSet> set;
  const UProperty property = u_getPropertyEnum(normalized_name(name).c_str());
  switch (property) {
    case UCHAR_GENERAL_CATEGORY:
    case UCHAR_GENERAL_CATEGORY_MASK:
      set = general_category(normalized_value);
      break;
    case UCHAR_SCRIPT_EXTENSIONS:
      set = enumerated_value(property, normalized_value, UCHAR_SCRIPT);
      break;
    case UCHAR_AGE:
      set = age(normalized_value);
      break;
    case UCHAR_SCRIPT:
    case UCHAR_GRAPHEME_CLUSTER_BREAK:
    case UCHAR_SENTENCE_BREAK:
    case UCHAR_WORD_BREAK:
      set = enumerated_value(property, normalized_value);
      break;
    default:
      return std::unexpected(std::string(kPropertyNotFound));
  }
  if (!set) return std::unexpected(std::string(kValueNotFound));
  return *set;
}

void close_over_simple_case(CodePointSet& set) {
  std::vector<CodePointRange> added;
  for (const auto& [c, folded] : case_foldings()) {
    if (set.contains(c)) added.push_back({folded, folded});
  }
  CodePointSet with_targets = set;
  with_targets.add(CodePointSet(std::move(added)));
  std::vector<CodePointRange> siblings;
  for (const auto& [c, folded] : case_foldings()) {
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

bool is_white_space(char32_t code_point) {
  return u_isUWhiteSpace(static_cast<UChar32>(code_point));
}

bool is_alphabetic(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ALPHABETIC);
}

bool is_alphanumeric(char32_t code_point) {
  const auto c = static_cast<UChar32>(code_point);
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

}  // namespace vyr::search
