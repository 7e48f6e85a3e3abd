#include "analyzers/pool_size.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vyr::analyzers {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNoQuota = SIZE_MAX;

// ASCII digits after an optional single '+', nothing else; nullopt when that is not the text
// or the value does not fit.
std::optional<std::size_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > SIZE_MAX) return std::nullopt;
  return static_cast<std::size_t>(value);
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool has_item(std::string_view list, std::string_view item) {
  const std::vector<std::string_view> items = split(list, ',');
  return std::ranges::find(items, item) != items.end();
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// `path` (absolute in the real system) under the test root.
fs::path under_root(const fs::path& root, const fs::path& path) {
  return root / path.relative_path();
}

// The directories from mount/group up to and including mount, deepest first.
std::vector<fs::path> dirs_up_to_mount(const fs::path& mount, const fs::path& group) {
  std::vector<fs::path> dirs{mount};
  for (const fs::path& part : group) {
    if (part.empty() || part.has_root_directory()) continue;
    dirs.push_back(dirs.back() / part);
  }
  std::ranges::reverse(dirs);
  return dirs;
}

enum class CgroupVersion { kV1, kV2 };

struct CpuCgroup {
  CgroupVersion version;
  std::string group;  // without the leading '/'
};

// The line of /proc/self/cgroup that places the process for the cpu controller.
std::optional<CpuCgroup> find_cpu_cgroup(std::string_view text) {
  std::optional<CpuCgroup> found;
  for (const std::string_view line : split(text, '\n')) {
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    CgroupVersion version;
    if (controllers.empty()) {
      version = CgroupVersion::kV2;
    } else if (has_item(controllers, "cpu")) {
      version = CgroupVersion::kV1;
    } else {
      continue;
    }
    // A hybrid setup lists both; the cpu controller then lives in the v1 hierarchy.
    if (version == CgroupVersion::kV2 && found && found->version == CgroupVersion::kV1) continue;
    if (!path.empty()) path.remove_prefix(1);
    found = CpuCgroup{version, std::string(path)};
  }
  return found;
}

std::size_t quota_v2(const fs::path& root, const std::string& group) {
  const fs::path mount = root / "sys/fs/cgroup";
  const std::vector<fs::path> dirs = dirs_up_to_mount(mount, group);
  std::error_code error;
  // No cgroup2 hierarchy mounted there; other failures to look are not proof of that.
  if (!fs::exists(dirs.front() / "cgroup.controllers", error) && !error) return kNoQuota;

  std::size_t quota = kNoQuota;
  for (const fs::path& dir : dirs) {
    const std::optional<std::string> text = read_file(dir / "cpu.max");
    if (!text) continue;
    std::string_view line = split(*text, '\n').front();
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::vector<std::string_view> tokens = split(line, ' ');
    if (tokens.size() < 2) continue;
    const auto limit = parse_unsigned(tokens[0]);
    const auto period = parse_unsigned(tokens[1]);
    if (limit && period && *period > 0) quota = std::min(quota, *limit / *period);
  }
  return quota;
}

// Undoes the octal escapes (\040 for a space, ...) of /proc/self/mountinfo fields.
std::string unescape_mountinfo(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto is_octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(i + 1) && is_octal(i + 2) &&
        is_octal(i + 3)) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

struct Mount {
  fs::path point;  // under root
  fs::path group;  // the group relative to the mount point
};

// The first cgroup v1 mount carrying the cpu controller, from /proc/self/mountinfo.
std::optional<Mount> find_v1_cpu_mount(const fs::path& root, const std::string& group) {
  const std::optional<std::string> text = read_file(root / "proc/self/mountinfo");
  if (!text) return std::nullopt;
  for (const std::string_view line : split(*text, '\n')) {
    const std::size_t separator = line.find(" - ");
    if (separator == std::string_view::npos) continue;
    const std::vector<std::string_view> before = split(line.substr(0, separator), ' ');
    const std::vector<std::string_view> after = split(line.substr(separator + 3), ' ');
    if (before.size() < 5 || after.size() < 3) continue;
    if (after[0] != "cgroup" || !has_item(after[2], "cpu")) continue;

    // A bind mount shows only the part of the hierarchy below its root.
    const fs::path mount_root = fs::path(unescape_mountinfo(before[3])).relative_path();
    const fs::path group_path(group);
    auto [root_end, group_it] =
        std::mismatch(mount_root.begin(), mount_root.end(), group_path.begin(), group_path.end());
    if (root_end != mount_root.end() && !root_end->empty()) return std::nullopt;
    fs::path relative;
    for (; group_it != group_path.end(); ++group_it) relative /= *group_it;
    return Mount{under_root(root, unescape_mountinfo(before[4])), relative};
  }
  return std::nullopt;
}

std::size_t quota_v1(const fs::path& root, const std::string& group) {
  std::vector<Mount> candidates{{root / "sys/fs/cgroup/cpu", group},
                                {root / "sys/fs/cgroup/cpu,cpuacct", group}};
  if (auto mount = find_v1_cpu_mount(root, group)) candidates.push_back(std::move(*mount));

  for (const Mount& candidate : candidates) {
    const std::vector<fs::path> dirs = dirs_up_to_mount(candidate.point, candidate.group);
    std::error_code error;
    if (!fs::exists(dirs.front(), error)) continue;

    std::size_t quota = kNoQuota;
    for (const fs::path& dir : dirs) {
      const auto limit = read_file(dir / "cpu.cfs_quota_us");
      const auto period = read_file(dir / "cpu.cfs_period_us");
      if (!limit || !period) continue;
      // "-1" (no limit) is not a number here, so that level is skipped.
      const auto limit_value = parse_unsigned(trim(*limit));
      const auto period_value = parse_unsigned(trim(*period));
      if (limit_value && period_value && *period_value > 0) {
        quota = std::min(quota, *limit_value / *period_value);
      }
    }
    return quota;
  }
  return kNoQuota;
}

struct CpuSetFree {
  void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

// CPUs in the affinity mask; nullopt when it cannot be read.
std::optional<std::size_t> affinity_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    return static_cast<std::size_t>(CPU_COUNT(&set));
  }
  // EINVAL: the kernel's mask is wider than cpu_set_t.
  for (int cpus = CPU_SETSIZE * 2; errno == EINVAL && cpus <= (1 << 20); cpus *= 2) {
    const std::unique_ptr<cpu_set_t, CpuSetFree> wide(CPU_ALLOC(cpus));
    if (!wide) return std::nullopt;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, wide.get());
    if (sched_getaffinity(0, size, wide.get()) == 0) {
      return static_cast<std::size_t>(CPU_COUNT_S(size, wide.get()));
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::size_t pool_thread_count(std::optional<std::string_view> num_threads,
                              std::optional<std::string_view> rs_num_cpus,
                              const std::function<std::size_t()>& available) {
  const std::optional<std::size_t> threads =
      num_threads ? parse_unsigned(*num_threads) : std::nullopt;
  if (threads) return *threads > 0 ? *threads : available();
  const std::optional<std::size_t> cpus = rs_num_cpus ? parse_unsigned(*rs_num_cpus) : std::nullopt;
  if (cpus && *cpus > 0) return *cpus;
  return available();
}

std::size_t pool_thread_count_from_environment() {
  return pool_thread_count(environment_variable("RAYON_NUM_THREADS"),
                           environment_variable("RAYON_RS_NUM_CPUS"),
                           [] { return available_parallelism(); });
}

std::size_t available_parallelism(const std::filesystem::path& root) {
  if (const std::optional<std::size_t> count = affinity_cpu_count(); count && *count > 0) {
    return apply_cpu_quota(*count, cgroup_cpu_quota(root));
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

std::size_t cgroup_cpu_quota(const std::filesystem::path& root) {
  const std::optional<std::string> text = read_file(root / "proc/self/cgroup");
  if (!text) return kNoQuota;
  const std::optional<CpuCgroup> cgroup = find_cpu_cgroup(*text);
  if (!cgroup) return kNoQuota;
  return cgroup->version == CgroupVersion::kV2 ? quota_v2(root, cgroup->group)
                                               : quota_v1(root, cgroup->group);
}

}  // namespace vyr::analyzers
