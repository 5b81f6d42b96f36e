/*
 * A small HTTP server on the loopback interface for tests. One thread accepts connections and
 * starts a further thread for each; that thread reads a request head, records it, gets a reply
 * from the handler or the queue, and sends it as raw bytes, if wanted late, drop by drop or not at
 * all. The mutex guards the request list, queue, handler and connection list. Waiting is done in
 * short slices or on a condition variable, so that the destructor can end it soon.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace jz::test {
namespace {

// The longest a polling loop takes to notice that the server is stopping.
constexpr int kPollSliceMs = 20;
constexpr qsizetype kMaxRequestBytes = 64 * 1024;
constexpr int kMaxConnections = 256;
constexpr int kRequestReadLimitMs = 10000;

// Sends all bytes; false when the peer is gone.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
    // program. A send may also take just a part, hence the loop.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The first header of that name wins, whatever its case; a missing one gives an empty value.
QByteArray THttpRequest::Header(QByteArrayView name) const {
  for (const auto& [key, value] : Headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

THttpReply THttpReply::Ok(const QByteArray& body, const QByteArray& contentType) {
  THttpReply r;
  r.Raw = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  return r;
}

THttpReply THttpReply::Status(int code, const QByteArray& reason, const QByteArray& body,
                              const QByteArray& extraHeaders) {
  THttpReply r;
  // extraHeaders goes in as it is, so each line in it must bring its own closing CRLF.
  r.Raw = "HTTP/1.1 " + QByteArray::number(code) + " " + reason + "\r\n" + extraHeaders +
          "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  return r;
}

THttpServer::THttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, so servers can run side by side; getsockname below
  // tells which it was.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("bind/listen on 127.0.0.1 failed");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, when the socket and port are ready for the thread to use.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

THttpServer::~THttpServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a thread in WaitFor cannot check the flag, miss the notification
    // and then sleep its full time.
    stop_ = true;
  }
  stopped_.notify_all();
  // The accepting thread ends first; after that no new connection threads can be added.
  acceptThread_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    // The threads are moved out and joined without the lock, because a running one may still need
    // it in ReplyFor.
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
  ::close(listenFd_);
}

QString THttpServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void THttpServer::Enqueue(THttpReply reply) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(reply));
}

void THttpServer::SetHandler(std::function<THttpReply(const THttpRequest&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<THttpRequest> THttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int THttpServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(requests_.size());
}

bool THttpServer::WaitFor(int ms) {
  std::unique_lock lock(mutex_);
  // True when the full time has passed, false when the server is stopping.
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void THttpServer::AcceptLoop() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollSliceMs);
    if (ready <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Finished threads stay in the list until the destructor, so this limits the connections over
    // the server's whole life, not those open at once.
    if (static_cast<int>(connections_.size()) >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

THttpReply THttpServer::ReplyFor(const THttpRequest& request) {
  std::function<THttpReply(const THttpRequest&)> handler;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the handler runs, so a handler that asks for the requests finds its own
    // among them.
    requests_.push_back(request);
    handler = handler_;
  }
  // Called without the lock, so that a handler may ask the server things.
  if (handler) return handler(request);
  std::lock_guard lock(mutex_);
  // The queue is used just when no handler is set; each reply in it serves one request.
  if (!queue_.empty()) {
    THttpReply r = std::move(queue_.front());
    queue_.pop_front();
    return r;
  }
  return THttpReply::Status(404, "Not Found");
}

void THttpServer::Serve(int fd) {
  // Read the request line and headers (a GET has no body).
  QByteArray raw;
  bool complete = false;
  // The time limit counts slices in which nothing arrived; the size limit ends a request that
  // keeps sending.
  for (int waited = 0; !stop_ && waited < kRequestReadLimitMs && raw.size() < kMaxRequestBytes;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollSliceMs) <= 0) {
      waited += kPollSliceMs;
      continue;
    }
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    raw.append(buffer, n);
    // Searches all bytes so far, since the blank line may be split between two reads.
    if (raw.contains("\r\n\r\n")) {
      complete = true;
      break;
    }
  }
  if (!complete) {
    ::close(fd);
    return;
  }
  THttpRequest request;
  request.Raw = raw.left(raw.indexOf("\r\n\r\n") + 4);
  const QList<QByteArray> lines = request.Raw.split('\n');
  // value() gives an empty string for a missing part, so a malformed request line still yields a
  // request.
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.Method = first.value(0);
  request.Target = first.value(1);
  request.Version = first.value(2);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    // Splits at the first colon, so "Host: localhost:8080" keeps its port; the blank last line has
    // no colon and is skipped.
    if (colon > 0) request.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }

  const THttpReply reply = ReplyFor(request);
  bool open = true;
  if (reply.DelayMs > 0) open = WaitFor(reply.DelayMs);
  if (open && !reply.NeverAnswer) {
    if (reply.DripIntervalMs > 0) {
      for (qsizetype i = 0; open && i < reply.Raw.size(); ++i) {
        // One byte per interval: 100 bytes at 10 ms take about a second. It ends early when the
        // peer leaves or the server stops.
        open = SendAll(fd, reply.Raw.constData() + i, 1) && WaitFor(reply.DripIntervalMs);
      }
    } else {
      open = SendAll(fd, reply.Raw.constData(), static_cast<size_t>(reply.Raw.size()));
    }
  }
  if (open && (reply.NeverAnswer || reply.KeepOpen)) {
    // Hold the connection until the client gives up or the server stops.
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, kPollSliceMs) > 0) {
        char buffer[512];
        // Zero or less means the client has closed or failed; further bytes it sends are read and
        // dropped.
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
      }
    }
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace jz::test
