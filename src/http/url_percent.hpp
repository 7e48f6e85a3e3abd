// Percent-encoding of URL parts with the encode sets of the URL Standard. Bytes are encoded
// one by one: every byte above 0x7E is encoded in every set, so the UTF-8 of a non-ASCII
// character comes out as the Standard's UTF-8 percent-encoding of it.
#pragma once

#include <string>
#include <string_view>

namespace vyr::http {

enum class EncodeSet {
  C0Control,     // controls and bytes above 0x7E
  Fragment,      // C0Control, space, " < > `
  Query,         // C0Control, space, " # < >
  SpecialQuery,  // Query and '
  Path,          // Query and ? ^ ` { }
  Userinfo,      // Path and / : ; = @ [ \ ] |
};

// Appends `text` with the bytes of `set` written as "%XX" (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

// Each "%XX" with two hex digits as its byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace vyr::http
