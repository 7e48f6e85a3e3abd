// A stable merge sort that stays sound when the order changes while it runs (comparators
// that read the file system): it always ends after O(n log n) comparisons and always leaves
// a permutation of its input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vyr::lookups {

// Sorts so that an element goes before another only when `before(it, other)`; elements
// that are not before one another keep their order.
template <class T, class Before>
void stable_sort_by(std::vector<T>& items, Before&& before) {
  std::vector<T> merged;
  merged.reserve(items.size());
  for (std::size_t width = 1; width < items.size(); width *= 2) {
    merged.clear();
    for (std::size_t start = 0; start < items.size(); start += 2 * width) {
      const std::size_t middle = std::min(start + width, items.size());
      const std::size_t end = std::min(start + 2 * width, items.size());
      std::size_t left = start;
      std::size_t right = middle;
      while (left < middle && right < end) {
        // Taking the left one on ties keeps equal elements in order.
        if (before(items[right], items[left])) {
          merged.push_back(std::move(items[right++]));
        } else {
          merged.push_back(std::move(items[left++]));
        }
      }
      while (left < middle) merged.push_back(std::move(items[left++]));
      while (right < end) merged.push_back(std::move(items[right++]));
    }
    items.swap(merged);
  }
}

}  // namespace vyr::lookups
