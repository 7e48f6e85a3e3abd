#include "http/url_host.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "http/header_text.hpp"
#include "http/url_percent.hpp"

namespace vyr::http {
namespace {

constexpr std::string_view kForbiddenHostBytes{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_digit_value(char c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool has_forbidden_host_byte(std::string_view text) {
  return text.find_first_of(kForbiddenHostBytes) != std::string_view::npos;
}

bool has_forbidden_domain_byte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == '%' || byte == 0x7F) return true;
  }
  return has_forbidden_host_byte(text);
}

std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// One part of an IPv4 address: decimal, octal after a leading 0, hex after 0x. Values beyond
// 32 bits are held at 2^32, which every caller refuses.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  for (const char c : text) {
    const bool valid = radix == 16 ? is_hex_digit(c) : is_digit(c) && c - '0' < radix;
    if (!valid) return std::nullopt;
    value = std::min(value * radix + hex_digit_value(c), kTooLarge);
  }
  return value;
}

// Whether the last label (a final empty one aside) is a number, which makes the whole host
// an IPv4 address.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last_limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= last_limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) text += '.';
  }
  return text;
}

using Ipv6Address = std::array<std::uint16_t, 8>;

// The IPv4 tail of an IPv6 address ("::ffff:1.2.3.4") into the pieces from `piece` on.
bool parse_ipv6_tail(std::string_view text, Ipv6Address& address, std::size_t& piece) {
  int numbers_seen = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (numbers_seen > 0) {
      if (text[i] != '.' || numbers_seen >= 4) return false;
      ++i;
    }
    if (i == text.size() || !is_digit(text[i])) return false;
    int value = -1;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (value == 0) return false;  // no leading zeros
      value = (value < 0 ? 0 : value * 10) + (text[i] - '0');
      if (value > 255) return false;
    }
    address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + value);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece;
  }
  return numbers_seen == 4;
}

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t i = 0;
  const auto at = [&](std::size_t index) { return index < text.size() ? text[index] : '\0'; };
  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    i = 2;
    compress = ++piece;
  }
  while (i < text.size()) {
    if (piece == 8) return std::nullopt;
    if (text[i] == ':') {
      if (compress) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    for (; length < 4 && is_hex_digit(at(i)); ++length, ++i) {
      value = value * 16 + hex_digit_value(text[i]);
    }
    if (at(i) == '.') {
      if (length == 0 || piece > 6) return std::nullopt;
      if (!parse_ipv6_tail(text.substr(i - length), address, piece)) return std::nullopt;
      i = text.size();
      break;
    }
    if (at(i) == ':') {
      ++i;
      if (i == text.size()) return std::nullopt;
    } else if (i < text.size()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    for (std::size_t last = 7; last != 0 && swaps > 0; --last, --swaps) {
      std::swap(address[last], address[*compress + swaps - 1]);
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces, the first longest run of two or more zero pieces written "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t start = 0; start < 8;) {
    std::size_t end = start;
    while (end < 8 && address[end] == 0) ++end;
    if (end - start > best_length) {
      best_start = start;
      best_length = end - start;
    }
    start = end == start ? start + 1 : end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "[";
  for (std::size_t piece = 0; piece < 8; ++piece) {
    if (piece == best_start) {
      text += piece == 0 ? "::" : ":";
      piece += best_length - 1;
      continue;
    }
    std::string digits;
    for (unsigned value = address[piece]; value != 0 || digits.empty(); value >>= 4) {
      digits.insert(digits.begin(), kHex[value & 0xF]);
    }
    text += digits;
    if (piece != 7) text += ':';
  }
  return text + "]";
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

// UTS #46 processing as the URL Standard asks for it (not strict): non-transitional, bidi
// and joiner checks, no STD3 rules, no hyphen or length checks.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  bool has_ace_label = false;
  for (const auto label : split_on_dots(domain)) {
    if (starts_with_ignoring_case(label, "xn--")) has_ace_label = true;
  }
  if (is_ascii(domain) && !has_ace_label) return ascii_lower(domain);

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII,
                      &status),
      uidna_close);
  if (U_FAILURE(status)) return std::nullopt;
  std::string ascii(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()),
                               ascii.data(), static_cast<int32_t>(ascii.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      ascii.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_url_host(std::string_view input, bool special) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (!special) {
    if (has_forbidden_host_byte(input)) return std::nullopt;
    std::string host;
    append_percent_encoded(host, input, EncodeSet::C0Control);
    return host;
  }
  const auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii || ascii->empty() || has_forbidden_domain_byte(*ascii)) return std::nullopt;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace vyr::http
