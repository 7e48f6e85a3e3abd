// The machine fingerprint: stable from job to job as long as the machine stays the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::machine {

// The first eight bytes of the SHA-256 digest of `text`, read big-endian.
std::uint64_t sha256_prefix(std::string_view text);

// sha256_prefix of the six values joined by "-" (nothing escaped), memory in decimal.
std::uint64_t compute_machine_fingerprint(const std::string& machine_name,
                                          const std::string& machine_mac,
                                          const std::string& cpu_brand, std::uint64_t total_memory,
                                          const std::string& machine_os_arch,
                                          const std::string& machine_os);

}  // namespace vyr::machine
