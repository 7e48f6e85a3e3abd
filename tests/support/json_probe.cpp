// Test-only: the JSON reader's verdict on many inputs, for comparing it with another reader.
// Each line of standard input is one input, hex-encoded; each line of output is either
// "ok " and the value written as compact JSON, or "error " and the reader's message.
#include <cstdio>
#include <iostream>
#include <string>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool decode_hex(const std::string& hex, std::string& bytes) {
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(hex[i]);
    const int low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

}  // namespace

int main() {
  std::string line;
  std::string input;
  while (std::getline(std::cin, line)) {
    if (!decode_hex(line, input)) {
      std::fprintf(stderr, "not a hex line: %s\n", line.c_str());
      return 2;
    }
    const auto value = vyr::json::parse(input);
    if (value) {
      std::cout << "ok " << vyr::json::write(*value) << '\n';
    } else {
      std::cout << "error " << value.error().message << '\n';
    }
  }
  return 0;
}
