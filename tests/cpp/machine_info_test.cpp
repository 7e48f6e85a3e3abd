#include "machine/machine_info.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "json/writer.hpp"
#include "machine/fingerprint.hpp"
#include "machine/host_name.hpp"
#include "machine/system_files.hpp"
#include "temp_tree.hpp"

namespace vyr::machine {
namespace {

using test_support::TempTree;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// ---- processors ----

struct ProcessorCase {
  const char* name;
  std::optional<std::string> stat;
  std::optional<std::string> cpuinfo;
  std::vector<std::string> brands;
};

void PrintTo(const ProcessorCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcessorBrandsTest : public testing::TestWithParam<ProcessorCase> {};

TEST_P(ProcessorBrandsTest, OneBrandPerNumberedCpuLine) {
  const ProcessorCase& c = GetParam();
  const TempTree root;
  if (c.stat) root.write("proc/stat", *c.stat);
  if (c.cpuinfo) root.write("proc/cpuinfo", *c.cpuinfo);
  EXPECT_EQ(processor_brands(root.root()), c.brands);
}

const std::string kStatTwo =
    "cpu  10 0 5 100 0 0 0 0 0 0\ncpu0 5 0 2 50 0 0 0 0 0 0\ncpu1 5 0 3 50 0 0 0 0 0 0\n"
    "intr 1234\nctxt 99\ncpufoo 1\n";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProcessorBrandsTest,
    testing::Values(
        ProcessorCase{"BrandsTrimmedInEntryOrder",
                      kStatTwo,
                      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t:  Intel(R) Xeon(R) "
                      "CPU @ 2.20GHz  \n\nprocessor\t: 1\nmodel name\t: Second\n",
                      {"Intel(R) Xeon(R) CPU @ 2.20GHz", "Second"}},
        ProcessorCase{
            "EntryWithoutModelNameIsEmpty",
            kStatTwo,
            "processor\t: 0\nCPU implementer\t: 0x41\n\nprocessor\t: 1\nmodel name\t: B\n",
            {"", "B"}},
        ProcessorCase{"NoCpuinfoGivesEmptyBrands", kStatTwo, std::nullopt, {"", ""}},
        ProcessorCase{
            "CombinedLineAloneCountsForNone", "cpu  1 2 3\nintr 4\n", "model name: A\n", {}},
        ProcessorCase{"NoStatNoProcessors", std::nullopt, "model name: A\n", {}}),
    [](const auto& info) { return info.param.name; });

// ---- memory ----

struct MemoryCase {
  const char* name;
  std::optional<std::string> meminfo;
  std::uint64_t bytes;
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class TotalMemoryTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(TotalMemoryTest, MemTotalInBytes) {
  const MemoryCase& c = GetParam();
  const TempTree root;
  if (c.meminfo) root.write("proc/meminfo", *c.meminfo);
  EXPECT_EQ(total_memory_bytes(root.root()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TotalMemoryTest,
    testing::Values(MemoryCase{"KilobytesTimes1024", "MemFree: 5 kB\nMemTotal:       16318176 kB\n",
                               16318176ull * 1024},
                    // 2^54 kB is 2^64 bytes: one past the largest value.
                    MemoryCase{"Saturates", "MemTotal: 18014398509481984 kB\n", kMax},
                    MemoryCase{"LargestThatFits", "MemTotal: 18014398509481983 kB\n", kMax - 1023},
                    MemoryCase{"NoMemTotalLine", "MemFree: 5 kB\n", 0},
                    MemoryCase{"NoFile", std::nullopt, 0}),
    [](const auto& info) { return info.param.name; });

// ---- operating system name and version ----

struct ReleaseCase {
  const char* name;
  std::optional<std::string> os_release;
  std::optional<std::string> lsb_release;
  std::optional<std::string> os_name;
  std::optional<std::string> os_version;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
  *os << c.name;
}

class ReleaseFieldTest : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseFieldTest, FirstMatchingLineWithoutDoubleQuotes) {
  const ReleaseCase& c = GetParam();
  const TempTree root;
  if (c.os_release) root.write("etc/os-release", *c.os_release);
  if (c.lsb_release) root.write("etc/lsb-release", *c.lsb_release);
  EXPECT_EQ(release_field(root.root(), "NAME=", "DISTRIB_ID="), c.os_name);
  EXPECT_EQ(release_field(root.root(), "VERSION_ID=", "DISTRIB_RELEASE="), c.os_version);
}

const std::string kLsb = "DISTRIB_ID=\"Ubuntu\"\nDISTRIB_RELEASE=22.04\n";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReleaseFieldTest,
    testing::Values(
        ReleaseCase{"QuotesRemoved",
                    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                    "VERSION_ID=\"12\"\n",
                    kLsb, "Debian GNU/Linux", "12"},
        ReleaseCase{"EveryDoubleQuoteGoesSingleQuotesStay",
                    "NAME='Alpine' \"x\"y\"\nVERSION_ID=3.\"19\"\n", std::nullopt, "'Alpine' xy",
                    "3.19"},
        ReleaseCase{"FirstLineWins", "NAME=First\nNAME=Second\n", std::nullopt, "First",
                    std::nullopt},
        ReleaseCase{"CarriageReturnBeforeLineFeedDropped", "NAME=Fedora\r\nVERSION_ID=39", kLsb,
                    "Fedora", "39"},
        ReleaseCase{"PrefixAtLineStartAndInCaseOnly",
                    "PRETTY_NAME=Pretty\n NAME=Blank\nname=lower\nVERSION_ID =1\n", kLsb, "Ubuntu",
                    "22.04"},
        ReleaseCase{"MissingFieldFallsBackPerField", "NAME=Arch Linux\n", kLsb, "Arch Linux",
                    "22.04"},
        ReleaseCase{"OnlyLsbRelease", std::nullopt, kLsb, "Ubuntu", "22.04"},
        ReleaseCase{"InvalidUtf8OsReleaseIsUnreadable", "NAME=Bad\xff\n", kLsb, "Ubuntu", "22.04"},
        ReleaseCase{"EmptyValueCounts", "NAME=\nVERSION_ID=\"\"\n", kLsb, "", ""},
        ReleaseCase{"NeitherFile", std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// ---- host name ----

TEST(HostName, BytesBeforeTheFirstNulWhenValidUtf8) {
  using namespace std::string_literals;
  EXPECT_EQ(host_name_from_buffer("build-01\0\0\0"s), "build-01");
  EXPECT_EQ(host_name_from_buffer("full-buffer"), "full-buffer");
  EXPECT_EQ(host_name_from_buffer("h\xc3\xa9te\0\xff"s), "h\xc3\xa9te");
  EXPECT_EQ(host_name_from_buffer("bad\xff\xfe\0"s), "unknown");
}

TEST(HostName, MatchesTheKernelsHostName) {
  std::ifstream file("/proc/sys/kernel/hostname");
  std::string expected;
  std::getline(file, expected);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(host_name(), expected);
}

// ---- fingerprint ----

TEST(Fingerprint, FirstEightDigestBytesBigEndian) {
  EXPECT_EQ(sha256_prefix("abc"), 13436514500253700074ull);  // ba7816bf8f01cfea...
  EXPECT_EQ(sha256_prefix(""), 0xe3b0c44298fc1c14ull);
  EXPECT_EQ(sha256_prefix("h\xc3\xa9"), 0x7dfbe0eab96510b1ull);
}

TEST(Fingerprint, JoinsTheSixValuesWithDashes) {
  EXPECT_EQ(compute_machine_fingerprint("box-1", "0A:1B:2C:3D:4E:5F", "Brand", 1024, "x86_64",
                                        "Debian GNU/Linux"),
            sha256_prefix("box-1-0A:1B:2C:3D:4E:5F-Brand-1024-x86_64-Debian GNU/Linux"));
}

TEST(Fingerprint, ChangesWithEveryInput) {
  const auto fingerprint = [](std::vector<std::string> v, std::uint64_t memory) {
    return compute_machine_fingerprint(v[0], v[1], v[2], memory, v[3], v[4]);
  };
  const std::vector<std::string> base{"host", "00:00:00:00:00:01", "cpu", "x86_64", "os"};
  const std::uint64_t reference = fingerprint(base, 1);
  for (std::size_t i = 0; i < base.size(); ++i) {
    auto changed = base;
    changed[i] += "x";
    EXPECT_NE(fingerprint(changed, 1), reference) << "value " << i;
  }
  EXPECT_NE(fingerprint(base, 2), reference);
}

// ---- the whole description ----

TEST(CollectMachineInfo, ReadsTheFixtureTree) {
  const TempTree root;
  root.write("proc/stat", kStatTwo);
  root.write("proc/cpuinfo", "processor: 0\nmodel name: Fixture CPU\n\nprocessor: 1\n");
  root.write("proc/meminfo", "MemTotal: 2048 kB\n");
  root.write("etc/os-release", "NAME=\"Fixture OS\"\nVERSION_ID=\"7.1\"\n");
  const MachineInfo info = collect_machine_info(root.root());
  EXPECT_EQ(info.machine_name, host_name());
  EXPECT_EQ(info.machine_os, "Fixture OS");
  EXPECT_EQ(info.machine_os_version, "7.1");
  EXPECT_EQ(info.machine_os_arch, "x86_64");
  EXPECT_EQ(info.cpu_count, 2u);
  EXPECT_EQ(info.cpu_brand, "Fixture CPU");
  EXPECT_EQ(info.total_memory, 2048u * 1024);
  EXPECT_EQ(info.machine_fingerprint, sha256_prefix(info.machine_name + "-" + info.machine_mac +
                                                    "-Fixture CPU-2097152-x86_64-Fixture OS"));
}

TEST(CollectMachineInfo, EmptyTreeGivesTheFallbacks) {
  const TempTree root;
  const MachineInfo info = collect_machine_info(root.root());
  EXPECT_EQ(info.machine_os, "unknown");
  EXPECT_EQ(info.machine_os_version, "unknown");
  EXPECT_EQ(info.cpu_count, 0u);
  EXPECT_EQ(info.cpu_brand, "unknown");
  EXPECT_EQ(info.total_memory, 0u);
  EXPECT_EQ(info.machine_fingerprint, sha256_prefix(info.machine_name + "-" + info.machine_mac +
                                                    "-unknown-0-x86_64-unknown"));
}

TEST(CollectMachineInfo, EmptyBrandOfTheFirstProcessorStaysEmpty) {
  const TempTree root;
  root.write("proc/stat", kStatTwo);
  root.write("proc/cpuinfo", "processor: 0\n\nprocessor: 1\nmodel name: Second\n");
  EXPECT_EQ(collect_machine_info(root.root()).cpu_brand, "");
}

TEST(MachineInfoJson, TenMembersSortedWithUnsignedIntegers) {
  MachineInfo info;
  info.machine_name = "box";
  info.machine_os = "Debian GNU/Linux";
  info.machine_os_version = "12";
  info.machine_os_arch = "x86_64";
  info.machine_ip = "10.0.0.5";
  info.machine_mac = "0A:1B:2C:3D:4E:5F";
  info.cpu_count = 8;
  info.cpu_brand = "";
  info.total_memory = kMax;
  info.machine_fingerprint = 13436514500253700074ull;  // above the signed 64-bit range
  const json::Value value = info;
  EXPECT_EQ(json::write(value),
            "{\"cpu_brand\":\"\",\"cpu_count\":8,\"machine_fingerprint\":13436514500253700074,"
            "\"machine_ip\":\"10.0.0.5\",\"machine_mac\":\"0A:1B:2C:3D:4E:5F\","
            "\"machine_name\":\"box\",\"machine_os\":\"Debian GNU/Linux\","
            "\"machine_os_arch\":\"x86_64\",\"machine_os_version\":\"12\","
            "\"total_memory\":18446744073709551615}");
}

}  // namespace
}  // namespace vyr::machine
