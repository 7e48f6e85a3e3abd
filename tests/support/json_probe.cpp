// Test-only: the JSON readers' verdicts on many inputs, for comparing them with another reader.
// Each line of standard input is one input, hex-encoded; each line of output is either
// "ok " and what was read, or "error " and the reader's message. The argument picks the reader:
//   value (the default)  a whole document, written back as compact JSON
//   skip                 a whole document passed over as an unknown member's value is; "ok"
//   config, submit_answer, poll_answer  the records of the job configuration and the
//                        service's answers; "ok"
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "jobs/config.hpp"
#include "jobs/job_records.hpp"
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

vyr::Result<std::string> skip(std::string_view input) {
  vyr::json::Reader reader(input);
  if (auto skipped = reader.skip_value(); !skipped) return std::unexpected(skipped.error());
  if (auto finished = reader.finish(); !finished) return std::unexpected(finished.error());
  return "";
}

// Only the verdict of a record reader: its fields are pinned by the unit tests.
template <class Read>
auto verdict_of(Read read) {
  return [read](std::string_view input) -> vyr::Result<std::string> {
    if (auto record = read(input); !record) return std::unexpected(record.error());
    return "";
  };
}

vyr::Result<std::string> value(std::string_view input) {
  const auto read = vyr::json::parse(input);
  if (!read) return std::unexpected(read.error());
  std::string answer = " ";
  answer += vyr::json::write(*read);
  return answer;
}

template <class Reader>
int answer_each_line(Reader reader) {
  std::string line;
  std::string input;
  while (std::getline(std::cin, line)) {
    if (!decode_hex(line, input)) {
      std::fprintf(stderr, "not a hex line: %s\n", line.c_str());
      return 2;
    }
    const auto answer = reader(input);
    if (answer) {
      std::cout << "ok" << *answer << '\n';
    } else {
      std::cout << "error " << answer.error().message << '\n';
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "value";
  if (std::strcmp(mode, "value") == 0) return answer_each_line(value);
  if (std::strcmp(mode, "skip") == 0) return answer_each_line(skip);
  if (std::strcmp(mode, "config") == 0) {
    return answer_each_line(verdict_of(vyr::jobs::parse_config));
  }
  if (std::strcmp(mode, "submit_answer") == 0) {
    return answer_each_line(verdict_of(vyr::jobs::read_job_response));
  }
  if (std::strcmp(mode, "poll_answer") == 0) {
    return answer_each_line(verdict_of(vyr::jobs::read_job_status_response));
  }
  std::fprintf(stderr, "unknown mode: %s\n", mode);
  return 2;
}
