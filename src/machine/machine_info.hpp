// The description of the machine that every job carries, with its fingerprint.
#pragma once

#include <cstdint>
#include <string>

#include "json/value.hpp"

namespace vyr::machine {

struct MachineInfo {
  std::string machine_name;
  std::string machine_os;
  std::string machine_os_version;
  std::string machine_os_arch;
  std::string machine_ip;
  std::string machine_mac;
  std::uint64_t cpu_count = 0;
  std::string cpu_brand;
  std::uint64_t total_memory = 0;
  std::uint64_t machine_fingerprint = 0;
};

// Collects the description; every value that can't be had takes its fallback ("unknown",
// "127.0.0.1", "00:00:00:00:00:00", 0), so this never fails. The /proc and /etc files are read
// below `root`.
MachineInfo collect_machine_info(const std::string& root = "/");

// The JSON object of the ten members (written, like every JSON object, with sorted keys);
// the three counts are unsigned integers. Lets `json::Value value = info;` work.
void to_json(json::Value& value, const MachineInfo& info);

}  // namespace vyr::machine
