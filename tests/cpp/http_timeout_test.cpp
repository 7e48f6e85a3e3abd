// Timeouts and stop checks of the HTTP client against a local socket that stops answering;
// the client's timeout is shortened, or a stop check ends the wait, so that each case takes
// less than a second.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "http/http_client.hpp"

namespace {

using namespace std::chrono_literals;

// Accepts one connection, reads the request head, sends `reply` and then says nothing more
// until the client hangs up.
class StallingServer {
 public:
  explicit StallingServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingServer() {
    thread_.join();
    close(listener_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void serve() {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    while (recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    close(connection);
  }

  std::string reply_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
};

// One GET of `path` with a 300 ms timeout.
vyr::Result<vyr::http::HttpResponse> get_with_short_timeout(const StallingServer& server,
                                                            const std::string& path) {
  auto client = vyr::http::HttpClient::create(300ms);
  if (!client) return std::unexpected(client.error());
  vyr::http::HttpRequest request;
  request.url = server.url(path);
  return client->send(request);
}

TEST(HttpTimeout, NoResponseHeadInTimeIsASendingError) {
  StallingServer server("");
  const auto response = get_with_short_timeout(server, "/ping");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message,
            "error sending request for url (" + server.url("/ping") + ")");
}

TEST(HttpTimeout, BodyStallingAfterTheHeadIsADecodingError) {
  StallingServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  const auto response = get_with_short_timeout(server, "/ping");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  ASSERT_FALSE(response->body);
  EXPECT_EQ(response->body.error().message, "error decoding response body");
}

TEST(HttpTimeout, AStopCheckEndsTheWaitLongBeforeTheTimeout) {
  StallingServer server("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  auto client = vyr::http::HttpClient::create(30s);
  ASSERT_TRUE(client);
  vyr::http::HttpRequest request;
  request.url = server.url("/ping");
  int checks = 0;
  const auto response = client->send(request, [&] { return ++checks == 3; });
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message, vyr::http::kRequestStopped);
  EXPECT_EQ(checks, 3);
}

}  // namespace
