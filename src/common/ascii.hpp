// ASCII case for text whose letters are compared without regard to case (header names,
// case variants of a literal); other bytes are left as they are.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace vyr {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](char c) { return ascii_lower(c); });
  return lowered;
}

}  // namespace vyr
