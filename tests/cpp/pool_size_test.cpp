#include "analyzers/pool_size.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "temp_tree.hpp"

namespace vyr::analyzers {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNoQuota = SIZE_MAX;

// ---- environment rule ----

struct EnvCase {
  const char* name;
  std::optional<std::string_view> num_threads;
  std::optional<std::string_view> rs_num_cpus;
  std::size_t expected;
};

void PrintTo(const EnvCase& c, std::ostream* os) {
  *os << c.name;
}

class PoolThreadCountTest : public testing::TestWithParam<EnvCase> {};

constexpr std::size_t kAvailable = 6;

TEST_P(PoolThreadCountTest, FollowsTheVariables) {
  const EnvCase& c = GetParam();
  int asked = 0;
  const std::size_t count = pool_thread_count(c.num_threads, c.rs_num_cpus, [&] {
    ++asked;
    return kAvailable;
  });
  EXPECT_EQ(count, c.expected);
  // Probing the machine is only worth it when the answer is used.
  EXPECT_EQ(asked, c.expected == kAvailable ? 1 : 0);
}

const EnvCase kEnvCases[] = {
    {"BothUnset", std::nullopt, std::nullopt, kAvailable},
    {"Plain", "4", std::nullopt, 4},
    {"LeadingPlus", "+4", std::nullopt, 4},
    {"NumThreadsBeatsRs", "2", "8", 2},
    {"ZeroMeansAvailableWithoutRs", "0", "3", kAvailable},
    {"LeadingBlankIsNotANumber", " 4", std::nullopt, kAvailable},
    {"TrailingBlankIsNotANumber", "4 ", std::nullopt, kAvailable},
    {"TrailingJunk", "4x", std::nullopt, kAvailable},
    {"Negative", "-1", std::nullopt, kAvailable},
    {"DoublePlus", "++4", std::nullopt, kAvailable},
    {"PlusAlone", "+", std::nullopt, kAvailable},
    {"Empty", "", std::nullopt, kAvailable},
    {"Largest64Bit", "18446744073709551615", std::nullopt, SIZE_MAX},
    {"Beyond64Bit", "18446744073709551616", std::nullopt, kAvailable},
    {"Overflow", "99999999999999999999", std::nullopt, kAvailable},
    {"NotANumberFallsToRs", "4x", "3", 3},
    {"OverflowFallsToRs", "99999999999999999999", "2", 2},
    {"RsAlone", std::nullopt, "3", 3},
    {"RsWithPlus", std::nullopt, "+3", 3},
    {"RsOne", std::nullopt, "1", 1},
    {"RsZero", std::nullopt, "0", kAvailable},
    {"RsNotANumber", std::nullopt, "three", kAvailable},
};

INSTANTIATE_TEST_SUITE_P(Pool, PoolThreadCountTest, testing::ValuesIn(kEnvCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets (or unsets, for nullopt) one environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    set(value);
  }
  ~ScopedEnv() { set(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) const {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(PoolThreadCountEnvironment, ReadsBothVariables) {
  {
    const ScopedEnv threads("RAYON_NUM_THREADS", "+13");
    const ScopedEnv cpus("RAYON_RS_NUM_CPUS", "5");
    EXPECT_EQ(pool_thread_count_from_environment(), 13u);
  }
  {
    const ScopedEnv threads("RAYON_NUM_THREADS", std::nullopt);
    const ScopedEnv cpus("RAYON_RS_NUM_CPUS", "5");
    EXPECT_EQ(pool_thread_count_from_environment(), 5u);
  }
}

TEST(PoolApplyCpuQuota, LowersToTheQuotaButNeverBelowOne) {
  const struct {
    std::size_t cpus, quota, expected;
  } cases[] = {{8, kNoQuota, 8}, {8, 2, 2}, {2, 8, 2}, {8, 0, 1}, {1, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(apply_cpu_quota(c.cpus, c.quota), c.expected) << c.cpus << " cpus, quota " << c.quota;
  }
}

// ---- control-group quota ----

using test_support::TempTree;

using Files = std::vector<std::pair<std::string, std::string>>;

struct QuotaCase {
  const char* name;
  Files files;
  std::size_t expected;
};

void PrintTo(const QuotaCase& c, std::ostream* os) {
  *os << c.name;
}

class PoolCgroupQuotaTest : public testing::TestWithParam<QuotaCase> {};

TEST_P(PoolCgroupQuotaTest, ReadsTheFakeTree) {
  const TempTree root;
  for (const auto& [path, text] : GetParam().files) {
    if (path.ends_with('/')) {
      root.make_directory(path);
    } else {
      root.write(path, text);
    }
  }
  EXPECT_EQ(cgroup_cpu_quota(root.root()), GetParam().expected);
}

const std::string kV2Line = "0::/app/job\n";
const std::string kV2Leaf = "sys/fs/cgroup/app/job/";
const std::string kV1Line = "4:cpu,cpuacct:/job\n";
const std::string kV1Leaf = "sys/fs/cgroup/cpu/job/";
const std::string kMountinfo =
    "22 1 0:20 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
    "23 1 0:21 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw,cpu\n"
    "24 1 0:22 / /mnt/cpuacct rw - cgroup cgroup rw,cpuacct\n"
    "25 1 0:23 /docker/abc /mnt/cg rw,nosuid shared:9 - cgroup cgroup rw,cpuacct,cpu\n"
    "26 1 0:24 / /mnt/later rw - cgroup cgroup rw,cpu\n";

const QuotaCase kQuotaCases[] = {
    {"NoCgroupFile", {}, kNoQuota},
    {"NoCpuLine",
     {{"proc/self/cgroup", "3:memory:/job\n2:cpuacct:/job\n"}, {"sys/fs/cgroup/cpuacct/job/", ""}},
     kNoQuota},
    {"V2LimitAtLeaf",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu memory\n"},
      {kV2Leaf + "cpu.max", "200000 100000\n"},
      {"sys/fs/cgroup/app/cpu.max", "max 100000\n"}},
     2},
    {"V2LowerLimitAtParent",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "400000 100000\n"},
      {"sys/fs/cgroup/app/cpu.max", "300000 100000\n"}},
     3},
    {"V2LimitAtMountRoot",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "max 100000\n"},
      {"sys/fs/cgroup/cpu.max", "500000 100000\n"}},
     5},
    {"V2NothingAboveMountRoot",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "400000 100000\n"},
      {"sys/fs/cpu.max", "100000 100000\n"},
      {"cpu.max", "100000 100000\n"}},
     4},
    {"V2RootGroup",
     {{"proc/self/cgroup", "0::/\n"},
      {"sys/fs/cgroup/cgroup.controllers", "cpu\n"},
      {"sys/fs/cgroup/cpu.max", "300000 100000\n"}},
     3},
    {"V2MaxEverywhere",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "max 100000\n"},
      {"sys/fs/cgroup/app/cpu.max", "max 100000\n"},
      {"sys/fs/cgroup/cpu.max", "max 100000\n"}},
     kNoQuota},
    {"V2WithoutControllersFile",
     {{"proc/self/cgroup", kV2Line}, {kV2Leaf + "cpu.max", "200000 100000\n"}},
     kNoQuota},
    {"V2OnlyFirstLineCounts",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "max 100000\n100000 100000\n"}},
     kNoQuota},
    {"V2ZeroPeriodIgnored",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "200000 0\n"}},
     kNoQuota},
    {"V2BelowOneCpu",
     {{"proc/self/cgroup", kV2Line},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "50000 100000\n"}},
     0},
    {"V2LastLineWins",
     {{"proc/self/cgroup", "0::/other\n0::/app/job\n"},
      {kV2Leaf + "cgroup.controllers", "cpu\n"},
      {kV2Leaf + "cpu.max", "200000 100000\n"}},
     2},
    {"V1ViaCpuMount",
     {{"proc/self/cgroup", "5:memory:/x\n" + kV1Line},
      {kV1Leaf + "cpu.cfs_quota_us", "300000\n"},
      {kV1Leaf + "cpu.cfs_period_us", "100000\n"}},
     3},
    {"V1TrimsWhitespace",
     {{"proc/self/cgroup", kV1Line},
      {kV1Leaf + "cpu.cfs_quota_us", "  300000 \n"},
      {kV1Leaf + "cpu.cfs_period_us", "\t100000\n"}},
     3},
    {"V1ViaCpuCpuacctMount",
     {{"proc/self/cgroup", kV1Line},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "200000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
     2},
    {"V1FirstExistingMountDecides",
     {{"proc/self/cgroup", kV1Line},
      {kV1Leaf, ""},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "200000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
     kNoQuota},
    {"V1UnlimitedLeafLimitedParent",
     {{"proc/self/cgroup", kV1Line},
      {kV1Leaf + "cpu.cfs_quota_us", "-1\n"},
      {kV1Leaf + "cpu.cfs_period_us", "100000\n"},
      {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "400000\n"},
      {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
     4},
    {"V1UnlimitedEverywhere",
     {{"proc/self/cgroup", kV1Line},
      {kV1Leaf + "cpu.cfs_quota_us", "-1\n"},
      {kV1Leaf + "cpu.cfs_period_us", "100000\n"},
      {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
      {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
     kNoQuota},
    {"V1NothingAboveMountPoint",
     {{"proc/self/cgroup", kV1Line},
      {kV1Leaf + "cpu.cfs_quota_us", "400000\n"},
      {kV1Leaf + "cpu.cfs_period_us", "100000\n"},
      {"sys/fs/cgroup/cpu.cfs_quota_us", "100000\n"},
      {"sys/fs/cgroup/cpu.cfs_period_us", "100000\n"}},
     4},
    {"V1BelowOneCpu",
     {{"proc/self/cgroup", kV1Line},
      {kV1Leaf + "cpu.cfs_quota_us", "50000\n"},
      {kV1Leaf + "cpu.cfs_period_us", "100000\n"}},
     0},
    {"V1ViaMountinfoBindMount",
     {{"proc/self/cgroup", "3:cpu,cpuacct:/docker/abc/inner\n"},
      {"proc/self/mountinfo", kMountinfo},
      {"mnt/cg/inner/cpu.cfs_quota_us", "600000\n"},
      {"mnt/cg/inner/cpu.cfs_period_us", "100000\n"},
      {"mnt/cg/cpu.cfs_quota_us", "500000\n"},
      {"mnt/cg/cpu.cfs_period_us", "100000\n"},
      {"mnt/cpu.cfs_quota_us", "100000\n"},
      {"mnt/cpu.cfs_period_us", "100000\n"},
      {"mnt/later/inner/cpu.cfs_quota_us", "100000\n"},
      {"mnt/later/inner/cpu.cfs_period_us", "100000\n"}},
     5},
    {"V1BeatsLaterV2Line",
     {{"proc/self/cgroup", "1:cpu:/a\n0::/b\n"},
      {"sys/fs/cgroup/cpu/a/cpu.cfs_quota_us", "200000\n"},
      {"sys/fs/cgroup/cpu/a/cpu.cfs_period_us", "100000\n"},
      {"sys/fs/cgroup/b/cgroup.controllers", "cpu\n"},
      {"sys/fs/cgroup/b/cpu.max", "700000 100000\n"}},
     2},
    {"V1ReplacesEarlierV2Line",
     {{"proc/self/cgroup", "0::/b\n1:cpu:/a\n"},
      {"sys/fs/cgroup/cpu/a/cpu.cfs_quota_us", "200000\n"},
      {"sys/fs/cgroup/cpu/a/cpu.cfs_period_us", "100000\n"},
      {"sys/fs/cgroup/b/cgroup.controllers", "cpu\n"},
      {"sys/fs/cgroup/b/cpu.max", "700000 100000\n"}},
     2},
};

INSTANTIATE_TEST_SUITE_P(Pool, PoolCgroupQuotaTest, testing::ValuesIn(kQuotaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- available parallelism ----

TEST(PoolAvailableParallelism, QuotaBelowOneCpuStillGivesOne) {
  const TempTree root;
  root.write("proc/self/cgroup", "0::/\n");
  root.write("sys/fs/cgroup/cgroup.controllers", "cpu\n");
  root.write("sys/fs/cgroup/cpu.max", "50000 100000\n");
  EXPECT_EQ(available_parallelism(root.root()), 1u);
}

TEST(PoolAvailableParallelism, WithoutQuotaIsTheAffinityMask) {
  const TempTree root;
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  EXPECT_EQ(available_parallelism(root.root()), static_cast<std::size_t>(CPU_COUNT(&set)));
}

}  // namespace
}  // namespace vyr::analyzers
