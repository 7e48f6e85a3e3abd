#include "jobs/body_text.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "common/utf8.hpp"
#include "jobs/header_text.hpp"

namespace vyr::jobs {
namespace {

enum class Encoding { Utf8, Utf16Le, Utf16Be, Windows1252 };

// The value of the `charset` parameter, unquoted, or nothing.
std::optional<std::string> charset_of(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = content_type.find(';', start + 1);
    const std::string_view parameter = trim_blanks(content_type.substr(start + 1, end - start - 1));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        ascii_lower(trim_blanks(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim_blanks(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return ascii_lower(trim_blanks(value));
    }
    start = end;
  }
  return std::nullopt;
}

// The encodings known by their labels; any other label reads as UTF-8.
std::optional<Encoding> encoding_for_label(std::string_view label) {
  struct Label {
    std::string_view name;
    Encoding encoding;
  };
  static constexpr Label kLabels[] = {
      {"utf-8", Encoding::Utf8},
      {"utf8", Encoding::Utf8},
      {"unicode-1-1-utf-8", Encoding::Utf8},
      {"utf-16le", Encoding::Utf16Le},
      {"utf-16", Encoding::Utf16Le},
      {"unicode", Encoding::Utf16Le},
      {"ucs-2", Encoding::Utf16Le},
      {"csunicode", Encoding::Utf16Le},
      {"iso-10646-ucs-2", Encoding::Utf16Le},
      {"unicodefeff", Encoding::Utf16Le},
      {"utf-16be", Encoding::Utf16Be},
      {"unicodefffe", Encoding::Utf16Be},
      {"windows-1252", Encoding::Windows1252},
      {"cp1252", Encoding::Windows1252},
      {"x-cp1252", Encoding::Windows1252},
      {"iso-8859-1", Encoding::Windows1252},
      {"iso8859-1", Encoding::Windows1252},
      {"iso88591", Encoding::Windows1252},
      {"iso_8859-1", Encoding::Windows1252},
      {"iso_8859-1:1987", Encoding::Windows1252},
      {"iso-ir-100", Encoding::Windows1252},
      {"latin1", Encoding::Windows1252},
      {"l1", Encoding::Windows1252},
      {"csisolatin1", Encoding::Windows1252},
      {"cp819", Encoding::Windows1252},
      {"ibm819", Encoding::Windows1252},
      {"us-ascii", Encoding::Windows1252},
      {"ascii", Encoding::Windows1252},
      {"ansi_x3.4-1968", Encoding::Windows1252},
  };
  for (const auto& [name, encoding] : kLabels) {
    if (name == label) return encoding;
  }
  return std::nullopt;
}

std::string decode_utf16(std::string_view bytes, bool little_endian) {
  const auto unit_at = [&](std::size_t i) -> char16_t {
    const auto first = static_cast<std::uint8_t>(bytes[i]);
    const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
    return static_cast<char16_t>(little_endian ? first | (second << 8) : (first << 8) | second);
  };
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = unit_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t next = unit_at(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      text.append(kReplacementCharacter);
    } else {
      append_utf8(text, unit);
    }
  }
  if (i < bytes.size()) text.append(kReplacementCharacter);  // an odd byte at the end
  return text;
}

// 0x80 to 0x9F; every other byte is its own code point.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string decode_windows1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    append_utf8(text, byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte);
  }
  return text;
}

}  // namespace

std::string decode_body_text(std::string_view body, std::string_view content_type) {
  if (body.starts_with("\xEF\xBB\xBF")) return utf8_lossy(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return decode_utf16(body.substr(2), true);
  if (body.starts_with("\xFE\xFF")) return decode_utf16(body.substr(2), false);

  Encoding encoding = Encoding::Utf8;
  if (const auto charset = charset_of(content_type)) {
    encoding = encoding_for_label(*charset).value_or(Encoding::Utf8);
  }
  switch (encoding) {
    case Encoding::Utf16Le:
      return decode_utf16(body, true);
    case Encoding::Utf16Be:
      return decode_utf16(body, false);
    case Encoding::Windows1252:
      return decode_windows1252(body);
    case Encoding::Utf8:
      break;
  }
  return utf8_lossy(body);
}

}  // namespace vyr::jobs
