#include "http/body_text.hpp"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "common/utf8.hpp"
#include "http/header_text.hpp"

namespace vyr::http {
namespace {

enum class Encoding { Utf8, Utf16Le, Utf16Be, Windows1252, Iconv };

// The other encodings of the web's encoding standard, by their usual labels, decoded through
// the C library's converters (the name after the labels).
struct LegacyEncoding {
  std::initializer_list<std::string_view> labels;
  const char* converter;
};

const LegacyEncoding kLegacyEncodings[] = {
    {{"ibm866", "866", "cp866", "csibm866"}, "IBM866"},
    {{"iso-8859-2", "iso8859-2", "iso88592", "iso_8859-2", "latin2", "l2", "csisolatin2"},
     "ISO-8859-2"},
    {{"iso-8859-3", "iso8859-3", "iso88593", "iso_8859-3", "latin3", "l3", "csisolatin3"},
     "ISO-8859-3"},
    {{"iso-8859-4", "iso8859-4", "iso88594", "iso_8859-4", "latin4", "l4", "csisolatin4"},
     "ISO-8859-4"},
    {{"iso-8859-5", "iso8859-5", "iso88595", "iso_8859-5", "cyrillic", "csisolatincyrillic"},
     "ISO-8859-5"},
    {{"iso-8859-6", "iso8859-6", "iso88596", "iso_8859-6", "arabic", "csisolatinarabic"},
     "ISO-8859-6"},
    {{"iso-8859-7", "iso8859-7", "iso88597", "iso_8859-7", "greek", "greek8", "csisolatingreek"},
     "ISO-8859-7"},
    {{"iso-8859-8", "iso8859-8", "iso88598", "iso_8859-8", "hebrew", "visual", "csisolatinhebrew",
      "iso-8859-8-i", "logical"},
     "ISO-8859-8"},
    {{"iso-8859-10", "iso8859-10", "iso885910", "latin6", "l6", "csisolatin6"}, "ISO-8859-10"},
    {{"iso-8859-13", "iso8859-13", "iso885913"}, "ISO-8859-13"},
    {{"iso-8859-14", "iso8859-14", "iso885914"}, "ISO-8859-14"},
    {{"iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "latin9", "l9"}, "ISO-8859-15"},
    {{"iso-8859-16"}, "ISO-8859-16"},
    {{"koi8-r", "koi8_r", "koi8", "koi", "cskoi8r"}, "KOI8-R"},
    {{"koi8-u", "koi8-ru"}, "KOI8-U"},
    {{"macintosh", "mac", "x-mac-roman", "csmacintosh"}, "MACINTOSH"},
    {{"windows-874", "dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620"}, "CP874"},
    {{"windows-1250", "cp1250", "x-cp1250"}, "CP1250"},
    {{"windows-1251", "cp1251", "x-cp1251"}, "CP1251"},
    {{"windows-1253", "cp1253", "x-cp1253"}, "CP1253"},
    {{"windows-1254", "cp1254", "x-cp1254", "iso-8859-9", "iso8859-9", "iso88599", "latin5", "l5"},
     "CP1254"},
    {{"windows-1255", "cp1255", "x-cp1255"}, "CP1255"},
    {{"windows-1256", "cp1256", "x-cp1256"}, "CP1256"},
    {{"windows-1257", "cp1257", "x-cp1257"}, "CP1257"},
    {{"windows-1258", "cp1258", "x-cp1258"}, "CP1258"},
    {{"x-mac-cyrillic", "x-mac-ukrainian"}, "MAC-CYRILLIC"},
    {{"gbk", "gb2312", "x-gbk", "chinese", "csgb2312", "gb_2312", "gb_2312-80", "iso-ir-58"},
     "GBK"},
    {{"gb18030"}, "GB18030"},
    {{"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}, "BIG5-HKSCS"},
    {{"euc-jp", "x-euc-jp", "cseucpkdfmtjapanese"}, "EUC-JP"},
    {{"iso-2022-jp", "csiso2022jp"}, "ISO-2022-JP"},
    {{"shift_jis", "shift-jis", "sjis", "ms932", "ms_kanji", "windows-31j", "x-sjis", "csshiftjis"},
     "CP932"},
    {{"euc-kr", "cseuckr", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601", "ksc_5601",
      "windows-949"},
     "CP949"},
};

const char* legacy_converter(std::string_view label) {
  for (const auto& encoding : kLegacyEncodings) {
    for (const auto name : encoding.labels) {
      if (name == label) return encoding.converter;
    }
  }
  return nullptr;
}

// Malformed or incomplete sequences become U+FFFD, one byte at a time.
std::string decode_with_converter(std::string_view bytes, const char* converter) {
  const iconv_t state = iconv_open("UTF-8", converter);
  if (state == reinterpret_cast<iconv_t>(-1)) return utf8_lossy(bytes);
  std::string text;
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buffer[4096];
  while (in_left > 0) {
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t done = iconv(state, &in, &in_left, &out, &out_left);
    text.append(buffer, sizeof buffer - out_left);
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      text.append(kReplacementCharacter);
      ++in;
      --in_left;
      iconv(state, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
  }
  char* out = buffer;
  std::size_t out_left = sizeof buffer;
  iconv(state, nullptr, nullptr, &out, &out_left);  // ends a shifted sequence
  text.append(buffer, sizeof buffer - out_left);
  iconv_close(state);
  return text;
}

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
  const char* converter = nullptr;
  if (const auto charset = charset_of(content_type)) {
    converter = legacy_converter(*charset);
    encoding = converter != nullptr ? Encoding::Iconv
                                    : encoding_for_label(*charset).value_or(Encoding::Utf8);
  }
  switch (encoding) {
    case Encoding::Utf16Le:
      return decode_utf16(body, true);
    case Encoding::Utf16Be:
      return decode_utf16(body, false);
    case Encoding::Windows1252:
      return decode_windows1252(body);
    case Encoding::Iconv:
      return decode_with_converter(body, converter);
    case Encoding::Utf8:
      break;
  }
  return utf8_lossy(body);
}

}  // namespace vyr::http
