// Finding one string in a text: the text is skipped through with memchr for the string's
// rarest byte (in code and prose), and each place that byte occurs is compared in full.
// memmem compares pairs of bytes as it goes, several times slower where the rare byte is
// seldom found.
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
  std::string needle_;
  std::size_t rare_;  // the offset in the needle of the byte memchr looks for
};

}  // namespace vyr::search
