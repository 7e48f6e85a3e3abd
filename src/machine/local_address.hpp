// The machine's addresses as the kernel reports them: the IPv4 source address it would use
// towards the outside, and a hardware (MAC) address.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

struct ifaddrs;

namespace vyr::machine {

using HardwareAddress = std::array<unsigned char, 6>;

// The preferred source (RTA_PREFSRC) of the first route in a NETLINK_ROUTE reply, dotted
// decimal; nothing for an error reply, a route without one, or a malformed reply.
std::optional<std::string> preferred_source_of(std::span<const unsigned char> reply);

// Asks the kernel for its route towards 192.0.2.0 (a documentation address, never a real
// host) and gives that route's preferred source address; "127.0.0.1" on any failure.
std::string find_local_ipv4();

// Six uppercase hexadecimal pairs joined by ":".
std::string format_mac(const HardwareAddress& address);

// The first six bytes of the first link-layer (AF_PACKET) address in the list that are not all
// zero, whatever length the entry states.
std::optional<HardwareAddress> first_hardware_address(const ifaddrs* list);

// format_mac of first_hardware_address over getifaddrs; "00:00:00:00:00:00" when there is none.
std::string find_mac_address();

}  // namespace vyr::machine
