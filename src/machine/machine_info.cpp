#include "machine/machine_info.hpp"

#include <vector>

#include "machine/fingerprint.hpp"
#include "machine/host_name.hpp"
#include "machine/local_address.hpp"
#include "machine/system_files.hpp"

namespace vyr::machine {
namespace {

// The architecture the module is built for, not one detected at run time.
constexpr std::string_view kArchitecture = "x86_64";
constexpr std::string_view kUnknown = "unknown";

}  // namespace

MachineInfo collect_machine_info(const std::string& root) {
  const std::vector<std::string> brands = processor_brands(root);
  MachineInfo info;
  info.machine_name = host_name();
  info.machine_os = release_field(root, "NAME=", "DISTRIB_ID=").value_or(std::string(kUnknown));
  info.machine_os_version =
      release_field(root, "VERSION_ID=", "DISTRIB_RELEASE=").value_or(std::string(kUnknown));
  info.machine_os_arch = kArchitecture;
  info.machine_ip = find_local_ipv4();
  info.machine_mac = find_mac_address();
  info.cpu_count = brands.size();
  info.cpu_brand = brands.empty() ? std::string(kUnknown) : brands.front();
  info.total_memory = total_memory_bytes(root);
  info.machine_fingerprint =
      compute_machine_fingerprint(info.machine_name, info.machine_mac, info.cpu_brand,
                                  info.total_memory, info.machine_os_arch, info.machine_os);
  return info;
}

void to_json(json::Value& value, const MachineInfo& info) {
  value = json::Value::object();
  value["machine_name"] = info.machine_name;
  value["machine_os"] = info.machine_os;
  value["machine_os_version"] = info.machine_os_version;
  value["machine_os_arch"] = info.machine_os_arch;
  value["machine_ip"] = info.machine_ip;
  value["machine_mac"] = info.machine_mac;
  value["cpu_count"] = info.cpu_count;
  value["cpu_brand"] = info.cpu_brand;
  value["total_memory"] = info.total_memory;
  value["machine_fingerprint"] = info.machine_fingerprint;
}

}  // namespace vyr::machine
