#include "machine/fingerprint.hpp"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace vyr::machine {

std::uint64_t sha256_prefix(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length < 8) {
    // SHA-256 over memory only fails when libcrypto itself is broken.
    throw std::runtime_error("SHA-256 digest failed");
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | digest[i];
  return value;
}

std::uint64_t compute_machine_fingerprint(const std::string& machine_name,
                                          const std::string& machine_mac,
                                          const std::string& cpu_brand, std::uint64_t total_memory,
                                          const std::string& machine_os_arch,
                                          const std::string& machine_os) {
  const std::string text = machine_name + "-" + machine_mac + "-" + cpu_brand + "-" +
                           std::to_string(total_memory) + "-" + machine_os_arch + "-" + machine_os;
  return sha256_prefix(text);
}

}  // namespace vyr::machine
