#include "machine/local_address.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vyr::machine {
namespace {

// ---- MAC text ----

TEST(FormatMac, UppercasePairsWithLeadingZeros) {
  EXPECT_EQ(format_mac({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(format_mac({0x00, 0x01, 0x02, 0xa0, 0xff, 0x10}), "00:01:02:A0:FF:10");
  EXPECT_EQ(format_mac({}), "00:00:00:00:00:00");
}

// ---- walking the interface list ----

// An interface list built by hand, in the shape getifaddrs gives.
class InterfaceList {
 public:
  void add_link(std::vector<unsigned char> bytes, unsigned char stated_length = 6) {
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_halen = stated_length;
    std::memcpy(address.sll_addr, bytes.data(), bytes.size());
    links_.push_back(address);
    add(reinterpret_cast<sockaddr*>(&links_.back()));
  }
  void add_ipv4() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x0A000001);
    ipv4_.push_back(address);
    add(reinterpret_cast<sockaddr*>(&ipv4_.back()));
  }
  void add_without_address() { add(nullptr); }

  const ifaddrs* head() {
    for (std::size_t i = 0; i + 1 < entries_.size(); ++i) entries_[i].ifa_next = &entries_[i + 1];
    return entries_.empty() ? nullptr : &entries_.front();
  }

 private:
  void add(sockaddr* address) {
    ifaddrs entry{};
    entry.ifa_addr = address;
    entries_.push_back(entry);
  }

  std::vector<ifaddrs> entries_;
  // Deques keep each address where its entry points as more are added.
  std::deque<sockaddr_ll> links_;
  std::deque<sockaddr_in> ipv4_;
};

TEST(FirstHardwareAddress, SkipsEntriesWithoutLinkAddressAndAllZeroOnes) {
  InterfaceList list;
  list.add_without_address();
  list.add_link({0, 0, 0, 0, 0, 0});  // loopback
  list.add_ipv4();
  list.add_link({0x02, 0x42, 0xac, 0x11, 0x00, 0x02});  // a virtual bridge, first non-zero
  list.add_link({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f});
  const auto address = first_hardware_address(list.head());
  ASSERT_TRUE(address);
  EXPECT_EQ(format_mac(*address), "02:42:AC:11:00:02");
}

TEST(FirstHardwareAddress, TakesSixBytesWhateverTheStatedLength) {
  InterfaceList list;
  list.add_link({0, 0, 0, 0, 0, 0x07}, 0);
  const auto address = first_hardware_address(list.head());
  ASSERT_TRUE(address);
  EXPECT_EQ(format_mac(*address), "00:00:00:00:00:07");
}

TEST(FirstHardwareAddress, NoneWhenOnlyZeroOrOtherFamilies) {
  InterfaceList list;
  list.add_link({0, 0, 0, 0, 0, 0});
  list.add_ipv4();
  list.add_without_address();
  EXPECT_FALSE(first_hardware_address(list.head()));
  EXPECT_FALSE(first_hardware_address(nullptr));
}

TEST(FindMacAddress, SeventeenCharactersOfUppercaseHex) {
  const std::string text = find_mac_address();
  ASSERT_EQ(text.size(), 17u) << text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hex_digit = std::isdigit(text[i]) || (text[i] >= 'A' && text[i] <= 'F');
    EXPECT_EQ(i % 3 == 2 ? text[i] == ':' : hex_digit, true) << text;
  }
}

// ---- the route reply ----

// A reply of netlink messages, each made of a type and a list of route attributes.
class RouteReply {
 public:
  RouteReply& route(std::vector<std::pair<unsigned short, std::vector<unsigned char>>> attributes) {
    std::vector<unsigned char> body(NLMSG_ALIGN(sizeof(rtmsg)), 0);
    for (const auto& [type, payload] : attributes) {
      rtattr attribute{};
      attribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(payload.size()));
      attribute.rta_type = type;
      const std::size_t at = body.size();
      body.resize(at + RTA_SPACE(payload.size()), 0);
      std::memcpy(body.data() + at, &attribute, sizeof attribute);
      std::memcpy(body.data() + at + RTA_LENGTH(0), payload.data(), payload.size());
    }
    return message(RTM_NEWROUTE, body);
  }
  RouteReply& error(int code) {
    nlmsgerr error{};
    error.error = -code;
    std::vector<unsigned char> body(sizeof error);
    std::memcpy(body.data(), &error, sizeof error);
    return message(NLMSG_ERROR, body);
  }
  RouteReply& message(unsigned short type, const std::vector<unsigned char>& body) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    const std::size_t at = bytes_.size();
    bytes_.resize(at + NLMSG_SPACE(body.size()), 0);
    std::memcpy(bytes_.data() + at, &header, sizeof header);
    std::memcpy(bytes_.data() + at + NLMSG_HDRLEN, body.data(), body.size());
    return *this;
  }
  std::vector<unsigned char>& bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

const std::vector<unsigned char> kTable{254, 0, 0, 0};
const std::vector<unsigned char> kDestination{192, 0, 2, 0};
const std::vector<unsigned char> kSource{10, 1, 2, 3};

TEST(PreferredSource, FoundAmongTheRouteAttributes) {
  RouteReply reply;
  reply.route({{RTA_TABLE, kTable}, {RTA_DST, kDestination}, {RTA_PREFSRC, kSource}});
  EXPECT_EQ(preferred_source_of(reply.bytes()), "10.1.2.3");
}

TEST(PreferredSource, NoneForRepliesWithoutOne) {
  RouteReply without;
  without.route({{RTA_TABLE, kTable}, {RTA_DST, kDestination}});
  EXPECT_EQ(preferred_source_of(without.bytes()), std::nullopt);

  RouteReply unreachable;
  unreachable.error(ENETUNREACH);
  EXPECT_EQ(preferred_source_of(unreachable.bytes()), std::nullopt);

  RouteReply short_attribute;
  short_attribute.route({{RTA_PREFSRC, {10, 1}}});
  EXPECT_EQ(preferred_source_of(short_attribute.bytes()), std::nullopt);
}

TEST(PreferredSource, NoneForATruncatedReply) {
  RouteReply reply;
  reply.route({{RTA_PREFSRC, kSource}});
  const std::span<const unsigned char> bytes = reply.bytes();
  // The header claims more than there is.
  EXPECT_EQ(preferred_source_of(bytes.first(bytes.size() - 4)), std::nullopt);
  EXPECT_EQ(preferred_source_of({}), std::nullopt);
}

// The source address the kernel picks when a UDP socket connects to the same destination:
// another way to ask the same routing decision.
std::string source_address_by_connect() {
  const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return "127.0.0.1";
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(9);
  inet_pton(AF_INET, "192.0.2.0", &destination.sin_addr);
  std::string text = "127.0.0.1";
  if (::connect(descriptor, reinterpret_cast<sockaddr*>(&destination), sizeof destination) == 0) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    char buffer[INET_ADDRSTRLEN] = {};
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        inet_ntop(AF_INET, &local.sin_addr, buffer, sizeof buffer) != nullptr) {
      text = buffer;
    }
  }
  ::close(descriptor);
  return text;
}

TEST(FindLocalIpv4, AgreesWithTheKernelsSourceAddressChoice) {
  EXPECT_EQ(find_local_ipv4(), source_address_by_connect());
}

}  // namespace
}  // namespace vyr::machine
