#include "machine/local_address.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/file_descriptor.hpp"

namespace vyr::machine {
namespace {

constexpr std::string_view kFallbackIpv4 = "127.0.0.1";
constexpr std::string_view kProbeDestination = "192.0.2.0";

template <class T>
T read_at(std::span<const unsigned char> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::optional<std::string> preferred_source_of_route(std::span<const unsigned char> message) {
  std::size_t offset = NLMSG_SPACE(sizeof(rtmsg));
  while (offset + sizeof(rtattr) <= message.size()) {
    const auto attribute = read_at<rtattr>(message, offset);
    if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > message.size() - offset) break;
    if (attribute.rta_type == RTA_PREFSRC && attribute.rta_len >= RTA_LENGTH(sizeof(in_addr))) {
      const auto address = read_at<in_addr>(message, offset + RTA_LENGTH(0));
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return std::nullopt;
      return std::string(text);
    }
    offset += RTA_ALIGN(attribute.rta_len);
  }
  return std::nullopt;
}

// One RTM_GETROUTE request for the IPv4 route towards `destination`.
std::vector<unsigned char> route_request(const in_addr& destination) {
  const std::size_t attribute_offset = NLMSG_SPACE(sizeof(rtmsg));
  std::vector<unsigned char> request(attribute_offset + RTA_SPACE(sizeof(in_addr)), 0);

  nlmsghdr header{};
  header.nlmsg_len = static_cast<std::uint32_t>(request.size());
  header.nlmsg_type = RTM_GETROUTE;
  header.nlmsg_flags = NLM_F_REQUEST;
  header.nlmsg_seq = 1;
  std::memcpy(request.data(), &header, sizeof header);

  rtmsg route{};
  route.rtm_family = AF_INET;
  route.rtm_dst_len = 32;
  std::memcpy(request.data() + NLMSG_HDRLEN, &route, sizeof route);

  rtattr attribute{};
  attribute.rta_len = RTA_LENGTH(sizeof(in_addr));
  attribute.rta_type = RTA_DST;
  std::memcpy(request.data() + attribute_offset, &attribute, sizeof attribute);
  std::memcpy(request.data() + attribute_offset + RTA_LENGTH(0), &destination, sizeof destination);
  return request;
}

std::optional<std::string> query_preferred_source() {
  in_addr destination{};
  if (inet_pton(AF_INET, kProbeDestination.data(), &destination) != 1) return std::nullopt;

  FileDescriptor route_socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!route_socket.valid()) return std::nullopt;
  // The kernel answers at once; the limit only guards against a reply that never comes.
  const timeval limit{.tv_sec = 2, .tv_usec = 0};
  ::setsockopt(route_socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

  const std::vector<unsigned char> request = route_request(destination);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(route_socket.get(), request.data(), request.size(), 0,
               reinterpret_cast<const sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(request.size())) {
    return std::nullopt;
  }

  std::vector<unsigned char> reply(16384);
  ssize_t received;
  do {
    received = ::recv(route_socket.get(), reply.data(), reply.size(), 0);
  } while (received < 0 && errno == EINTR);
  if (received <= 0) return std::nullopt;
  return preferred_source_of(std::span(reply.data(), static_cast<std::size_t>(received)));
}

}  // namespace

std::optional<std::string> preferred_source_of(std::span<const unsigned char> reply) {
  std::size_t offset = 0;
  while (offset + sizeof(nlmsghdr) <= reply.size()) {
    const auto header = read_at<nlmsghdr>(reply, offset);
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > reply.size() - offset) break;
    if (header.nlmsg_type == NLMSG_ERROR || header.nlmsg_type == NLMSG_DONE) break;
    if (header.nlmsg_type == RTM_NEWROUTE) {
      return preferred_source_of_route(reply.subspan(offset, header.nlmsg_len));
    }
    offset += NLMSG_ALIGN(header.nlmsg_len);
  }
  return std::nullopt;
}

std::string find_local_ipv4() {
  return query_preferred_source().value_or(std::string(kFallbackIpv4));
}

std::string format_mac(const HardwareAddress& address) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i > 0) text.push_back(':');
    text.push_back(kDigits[address[i] >> 4]);
    text.push_back(kDigits[address[i] & 0x0F]);
  }
  return text;
}

std::optional<HardwareAddress> first_hardware_address(const ifaddrs* list) {
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    HardwareAddress address;
    std::memcpy(
        address.data(),
        reinterpret_cast<const unsigned char*>(entry->ifa_addr) + offsetof(sockaddr_ll, sll_addr),
        address.size());
    if (std::ranges::any_of(address, [](unsigned char byte) { return byte != 0; })) {
      return address;
    }
  }
  return std::nullopt;
}

std::string find_mac_address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return format_mac(HardwareAddress{});
  const std::optional<HardwareAddress> address = first_hardware_address(list);
  ::freeifaddrs(list);
  return format_mac(address.value_or(HardwareAddress{}));
}

}  // namespace vyr::machine
