// How many threads the process-wide worker pool gets: the RAYON_NUM_THREADS and
// RAYON_RS_NUM_CPUS environment variables, else the CPUs this process may really use.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace vyr::analyzers {

// The pool size from the two variables' values (nullopt when unset). A variable that is not a
// strict unsigned number counts as unset; RAYON_NUM_THREADS=0 asks for `available` outright.
// `available` is only called when its answer is needed.
std::size_t pool_thread_count(std::optional<std::string_view> num_threads,
                              std::optional<std::string_view> rs_num_cpus,
                              const std::function<std::size_t()>& available);

// pool_thread_count over the real environment and available_parallelism().
std::size_t pool_thread_count_from_environment();

// CPUs the process may use: its affinity mask lowered to the control-group CPU quota, else the
// online CPU count, else 1. `root` is where /proc and /sys are looked up (for tests).
std::size_t available_parallelism(const std::filesystem::path& root = "/");

// The whole CPUs allowed by the control-group CPU quota of this process, as seen under `root`;
// SIZE_MAX when there is none. May be 0 for a quota below one CPU.
std::size_t cgroup_cpu_quota(const std::filesystem::path& root = "/");

// `cpus` lowered to `quota`, where a quota below one CPU still allows one.
constexpr std::size_t apply_cpu_quota(std::size_t cpus, std::size_t quota) {
  const std::size_t allowed = quota < 1 ? 1 : quota;
  return cpus < allowed ? cpus : allowed;
}

}  // namespace vyr::analyzers
