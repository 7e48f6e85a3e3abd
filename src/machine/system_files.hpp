// What the machine description reads from /proc and /etc. Every path is taken below a root
// directory ("/" on a live system) so that a fixture tree can stand in for the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyr::machine {

// One brand text per logical processor, in the order of the "cpuN" lines of /proc/stat
// (the combined "cpu" line counts for none). A processor's brand is the trimmed "model name"
// of its entry in /proc/cpuinfo, empty when it has none. Empty when /proc/stat can't be read.
std::vector<std::string> processor_brands(const std::string& root);

// MemTotal of /proc/meminfo in bytes (kB times 1024, saturating); 0 when it can't be read.
std::uint64_t total_memory_bytes(const std::string& root);

// The value of the first line of /etc/os-release that starts with `os_release_key`
// (for instance "NAME="), else of /etc/lsb-release with `lsb_release_key`, with every double
// quote removed; nothing when neither file yields one.
std::optional<std::string> release_field(const std::string& root, const std::string& os_release_key,
                                         const std::string& lsb_release_key);

}  // namespace vyr::machine
