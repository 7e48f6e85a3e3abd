// Finding one string in a text: the text is skipped through with memchr for the string's
// rarest byte (in code and prose), and each place that byte occurs is compared in full.
// memmem compares pairs of bytes as it goes, several times slower where the rare byte is
// seldom found; it stays for long strings, which it skips through by their length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr::search {

class SubstringFinder {
 public:
  // `needle` is not empty.
  explicit SubstringFinder(std::string needle);

  // The offset of the first occurrence that starts at or after `from`, or npos.
  std::size_t find(std::string_view text, std::size_t from = 0) const;

  const std::string& needle() const { return needle_; }

 private:
  static constexpr std::size_t kMemmem = std::string_view::npos;

  std::size_t memmem_from(std::string_view text, std::size_t from) const;

  std::string needle_;
  std::size_t rare_;  // the offset in the needle of the byte memchr looks for, or kMemmem
};

}  // namespace vyr::search
