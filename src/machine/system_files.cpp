#include "machine/system_files.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "common/read_file.hpp"
#include "common/utf8.hpp"

namespace vyr::machine {
namespace {

std::optional<std::string> read_text(const std::string& root, std::string_view relative_path) {
  auto bytes = read_file_bytes(root + "/" + std::string(relative_path));
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

// Lines split at "\n" or "\r\n"; a final line without a line feed counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool is_processor_line(std::string_view line) {
  if (!line.starts_with("cpu") || line.size() == 3) return false;
  return line[3] >= '0' && line[3] <= '9';
}

// The "model name" of each processor entry of /proc/cpuinfo; entries are separated by blank
// lines.
std::vector<std::string> model_names(std::string_view cpuinfo) {
  std::vector<std::string> names;
  bool in_entry = false;
  for (std::string_view line : lines_of(cpuinfo)) {
    if (trimmed(line).empty()) {
      in_entry = false;
      continue;
    }
    if (!in_entry) {
      names.emplace_back();
      in_entry = true;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "model name") continue;
    names.back() = std::string(trimmed(line.substr(colon + 1)));
  }
  return names;
}

std::optional<std::string> field_of(const std::optional<std::string>& text, std::string_view key) {
  if (!text) return std::nullopt;
  for (std::string_view line : lines_of(*text)) {
    if (!line.starts_with(key)) continue;
    std::string value(line.substr(key.size()));
    std::erase(value, '"');
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> processor_brands(const std::string& root) {
  auto stat = read_text(root, "proc/stat");
  if (!stat) return {};
  const std::vector<std::string> names = model_names(read_text(root, "proc/cpuinfo").value_or(""));
  std::vector<std::string> brands;
  for (std::string_view line : lines_of(*stat)) {
    if (!is_processor_line(line)) continue;
    const std::size_t index = brands.size();
    brands.push_back(index < names.size() ? names[index] : std::string());
  }
  return brands;
}

std::uint64_t total_memory_bytes(const std::string& root) {
  auto meminfo = read_text(root, "proc/meminfo");
  if (!meminfo) return 0;
  constexpr std::string_view kKey = "MemTotal:";
  for (std::string_view line : lines_of(*meminfo)) {
    if (!line.starts_with(kKey)) continue;
    std::string_view rest = trimmed(line.substr(kKey.size()));
    std::uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (error != std::errc() || end == rest.data()) return 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    return kilobytes > kMax / 1024 ? kMax : kilobytes * 1024;
  }
  return 0;
}

std::optional<std::string> release_field(const std::string& root, const std::string& os_release_key,
                                         const std::string& lsb_release_key) {
  if (auto value = field_of(read_text(root, "etc/os-release"), os_release_key)) return value;
  return field_of(read_text(root, "etc/lsb-release"), lsb_release_key);
}

}  // namespace vyr::machine
