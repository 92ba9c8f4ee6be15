// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread accepts, one
// thread per connection answers. It serves fixed bodies, long streamed bodies,
// stalls and redirects, and records every request it saw.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"

namespace tavolin::testing {

// One request as it arrived. The path keeps its leading slash and any query, and header names keep
// their case and order.
struct SeenRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;

  // Names are compared without case, as HTTP requires. If a header was sent twice, the first value
  // is returned.
  std::optional<std::string> Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (AsciiLower(key) == AsciiLower(name)) return value;
    }
    return std::nullopt;
  }
};

// Each connection gets one request read, one answer and is then closed. The mutex guards the
// routes, the recorded requests and the list of workers, which the test thread, the accept thread
// and the workers share.
class TestHttpServer {
 public:
  TestHttpServer() {
    // A proxy named by the environment must not see requests meant for this server.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    // Clients differ in which spelling they read, so both are set. The setting holds for the whole
    // process and outlasts the server.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    sockaddr_in address = Loopback(0);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0) {
      close(listenFd_);
      throw std::runtime_error("bind/listen failed");
    }
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the socket and port are ready, so that a throw above leaves no running
    // thread behind.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
  }

  ~TestHttpServer() {
    {
      std::lock_guard lock(mutex_);  // so a stalled answer cannot miss the signal
      stopping_ = true;
    }
    stopSignal_.notify_all();
    // Must come before the workers are collected: once this thread has ended, nobody adds to the
    // list. It sees the stop flag after at most one poll interval of 20 ms.
    acceptThread_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      // The threads are moved out under the lock but joined without it, since a worker may still
      // need the mutex to finish its answer.
      workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
    close(listenFd_);
  }

  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Paths are given without the leading slash. Serving the same path again replaces the earlier
  // route.
  void Serve(const std::string& path, std::string body, int status = 200) {
    SetRoute(path, Route{Route::kBody, status, std::move(body), 0, false});
  }
  // `bytes` of filler, written piece by piece; with or without Content-Length.
  void ServeStream(const std::string& path, size_t bytes, bool announce_length) {
    SetRoute(path, Route{Route::kStream, 200, {}, bytes, announce_length});
  }
  // Reads the request and never answers.
  void ServeStall(const std::string& path) { SetRoute(path, Route{Route::kStall, 0, {}, 0, false}); }
  void ServeRedirect(const std::string& path, std::string location) {
    SetRoute(path, Route{Route::kRedirect, 302, std::move(location), 0, false});
  }

  std::string Url(std::string_view path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
  }

  // Returns a copy, because workers may add requests while the caller looks through the result.
  std::vector<SeenRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // A loopback port on which nobody listens, so a connection is refused.
  static int ClosedPort() {
    // The socket is bound but never listens, and closing it gives the port back. Another program
    // could take the number later, so use it soon.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
  }

 private:
  // Which fields count depends on the kind: a stream uses the last two, a redirect only the body,
  // a stall none.
  struct Route {
    enum Kind { kBody, kStream, kStall, kRedirect } kind;
    int status;
    std::string body;  // the location for a redirect
    size_t stream_bytes;
    bool announce_length;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void SetRoute(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_.insert_or_assign("/" + path, std::move(route));
  }

  // Waits until `fd` is ready or the server stops; false when it stops.
  bool WaitFor(int fd, short events) const {
    // The short timeout lets the loop look at the stop flag again. An interrupted poll is retried,
    // while any other poll error also gives false. A closed or broken connection counts as ready,
    // and the following recv or send then reports it.
    while (!stopping_) {
      pollfd entry{fd, events, 0};
      const int ready = poll(&entry, 1, 20);
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
    return false;
  }

  void AcceptLoop() {
    while (WaitFor(listenFd_, POLLIN)) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Held while the thread is added to the list. The worker may start at once, but waits for
      // this lock before it records its request.
      std::lock_guard lock(mutex_);
      // The worker owns the descriptor and closes it on every way out of Answer. Finished threads
      // stay in the list until the destructor joins them.
      workers_.emplace_back([this, fd] {
        Answer(fd);
        close(fd);
      });
    }
  }

  std::optional<std::string> ReadHead(int fd) const {
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head, or until 64 KiB have come in. Body bytes read
    // along with the head do no harm, as ParseHead stops at the blank line.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      if (!WaitFor(fd, POLLIN)) return std::nullopt;
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return std::nullopt;
      head.append(buffer, static_cast<size_t>(got));
    }
    return head;
  }

  static SeenRequest ParseHead(const std::string& head) {
    SeenRequest request;
    size_t line_start = 0;
    for (bool first = true;; first = false) {
      const size_t line_end = head.find("\r\n", line_start);
      if (line_end == std::string::npos || line_end == line_start) break;
      const std::string line = head.substr(line_start, line_end - line_start);
      line_start = line_end + 2;
      if (first) {
        const size_t space = line.find(' ');
        request.method = line.substr(0, space);
        const size_t path_end = line.find(' ', space + 1);
        // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so two characters from position 4 are
        // taken: "/a".
        request.path = line.substr(space + 1, path_end - space - 1);
        continue;
      }
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      // Split at the first colon, so a Host value keeps the colon before its port.
      request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    return request;
  }

  bool SendAll(int fd, std::string_view data) const {
    while (!data.empty()) {
      if (!WaitFor(fd, POLLOUT)) return false;
      // A send may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client that
      // has hung up would end the whole test process with SIGPIPE.
      const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  static std::string StatusLine(int status) {
    const char* reason = status == 200 ? "OK" : status == 302 ? "Found" : "Status";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  }

  void Answer(int fd) {
    const std::optional<std::string> head = ReadHead(fd);
    if (!head) return;
    const SeenRequest request = ParseHead(*head);
    std::optional<Route> route;
    {
      std::lock_guard lock(mutex_);
      // Recorded before anything is sent, so a client that has its answer will find its request in
      // the list. The route is copied under the same lock, and sending then goes on without it.
      requests_.push_back(request);
      if (const auto found = routes_.find(request.path); found != routes_.end()) {
        route = found->second;
      }
    }
    if (!route) route = Route{Route::kBody, 404, "not found", 0, false};
    switch (route->kind) {
      case Route::kBody:
        SendAll(fd, StatusLine(route->status) + "Content-Length: " +
                        std::to_string(route->body.size()) + "\r\nConnection: close\r\n\r\n" +
                        route->body);
        break;
      case Route::kRedirect:
        SendAll(fd, StatusLine(302) + "Location: " + route->body +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
      case Route::kStream:
        Stream(fd, *route);
        break;
      case Route::kStall: {
        std::unique_lock lock(mutex_);
        // The wait releases the mutex, so other connections are still answered. The client sees an
        // open, silent connection until the server is destroyed.
        stopSignal_.wait(lock, [this] { return stopping_.load(); });
        break;
      }
    }
  }

  void Stream(int fd, const Route& route) const {
    std::string head = StatusLine(200) + "Connection: close\r\n";
    // Without a length, the client knows the end of the body only by the closing of the
    // connection.
    if (route.announce_length) head += "Content-Length: " + std::to_string(route.stream_bytes) + "\r\n";
    if (!SendAll(fd, head + "\r\n")) return;
    const std::string piece(64 * 1024, 'x');
    for (size_t left = route.stream_bytes; left > 0;) {
      // The last piece may be shorter: 100000 bytes go out as 65536 and 34464.
      const size_t now = std::min(left, piece.size());
      if (!SendAll(fd, std::string_view(piece).substr(0, now))) return;  // the client gave up
      left -= now;
    }
  }

  int listenFd_ = -1;
  int port_ = 0;
  // Atomic because WaitFor reads it without the mutex.
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopSignal_;
  std::map<std::string, Route> routes_;
  std::vector<SeenRequest> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
};

}  // namespace tavolin::testing
