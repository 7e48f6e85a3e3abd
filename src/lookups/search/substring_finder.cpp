#include "lookups/search/substring_finder.hpp"

#include <string.h>

namespace vyr::search {
namespace {

// Bytes of code and prose from the most frequent down (measured on Python sources); a byte
// not listed is rarer than all of them.
constexpr std::string_view kCommonBytes =
    " etsrnaiol\ndcfu_'pmh.,)(0TgE\":x=bALI-y#NRwSvCOk\\>D1P2MFHUG[]*B3W5486j9/zqV+%7KXY<";

std::size_t frequency_rank(char byte) {
  const std::size_t at = kCommonBytes.find(byte);
  return at == std::string_view::npos ? kCommonBytes.size() : at;
}

std::size_t rarest_byte(std::string_view needle) {
  std::size_t rarest = 0;
  for (std::size_t i = 1; i < needle.size(); ++i) {
    if (frequency_rank(needle[i]) > frequency_rank(needle[rarest])) rarest = i;
  }
  return rarest;
}

// memmem skips ahead by up to a needle's length, which for a long needle (or one whose
// rarest byte is still common) beats stopping at each occurrence of that byte.
constexpr std::size_t kLongNeedle = 16;
constexpr std::size_t kFairlyLongNeedle = 6;
constexpr std::size_t kRareRank = 24;

bool skips_to_rare_byte(std::string_view needle, std::size_t rarest) {
  if (needle.size() >= kLongNeedle) return false;
  return needle.size() < kFairlyLongNeedle || frequency_rank(needle[rarest]) >= kRareRank;
}

// Past this many false starts, and more than one every so many bytes, the rare byte is not
// rare in this text and memmem takes over.
constexpr std::size_t kFalseStartsAllowed = 64;
constexpr std::size_t kBytesPerFalseStart = 16;

}  // namespace

SubstringFinder::SubstringFinder(std::string needle)
    : needle_(std::move(needle)), rare_(rarest_byte(needle_)) {
  if (!skips_to_rare_byte(needle_, rare_)) rare_ = kMemmem;
}

std::size_t SubstringFinder::find(std::string_view text, std::size_t from) const {
  const std::size_t length = needle_.size();
  if (from > text.size() || text.size() - from < length) return std::string_view::npos;
  if (rare_ == kMemmem) return memmem_from(text, from);
  const char* const data = text.data();
  const std::size_t last_start = text.size() - length;
  std::size_t start = from;
  std::size_t false_starts = 0;
  while (start <= last_start) {
    const void* found = memchr(data + start + rare_, needle_[rare_], last_start - start + 1);
    if (found == nullptr) return std::string_view::npos;
    const std::size_t candidate =
        static_cast<std::size_t>(static_cast<const char*>(found) - data) - rare_;
    if (memcmp(data + candidate, needle_.data(), length) == 0) return candidate;
    start = candidate + 1;
    if (++false_starts > kFalseStartsAllowed && false_starts * kBytesPerFalseStart > start - from) {
      return memmem_from(text, start);
    }
  }
  return std::string_view::npos;
}

std::size_t SubstringFinder::memmem_from(std::string_view text, std::size_t from) const {
  const void* found =
      memmem(text.data() + from, text.size() - from, needle_.data(), needle_.size());
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace vyr::search
