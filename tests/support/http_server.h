#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace jz::test {

// One request as the server received it.
struct THttpRequest {
  QByteArray Method;
  QByteArray Target;   // as sent: path and query
  QByteArray Version;  // "HTTP/1.1"
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Raw;      // request line and headers, as received
  // The first header of that name (any case), or empty.
  QByteArray Header(QByteArrayView name) const;
};

// What the server does with one request.
struct THttpReply {
  QByteArray Raw;           // sent as it is: status line, headers, body
  int DelayMs = 0;          // wait before the first byte
  int DripIntervalMs = 0;   // > 0: send one byte, then wait, and so on
  bool NeverAnswer = false; // keep the connection open, send nothing
  bool KeepOpen = false;    // after sending, wait for the client to close

  // 200 with a Content-Length and "Connection: close".
  static THttpReply Ok(const QByteArray& body, const QByteArray& contentType = "text/xml; charset=utf-8");
  // Any status with its reason phrase and extra header lines ("Name: value\r\n" each).
  static THttpReply Status(int code, const QByteArray& reason, const QByteArray& body = {},
                           const QByteArray& extraHeaders = {});
};

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, running on
// its own threads. It answers each connection's first request from a
// handler, or else from a queue of replies (404 when empty), records every
// request and closes the connection. Every wait is bounded and the
// destructor stops it, ending connections held open.
class THttpServer {
 public:
  THttpServer();
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  quint16 Port() const { return port_; }
  // "http://127.0.0.1:PORT"
  QString BaseUrl() const;

  void Enqueue(THttpReply reply);
  void SetHandler(std::function<THttpReply(const THttpRequest&)> handler);

  std::vector<THttpRequest> Requests() const;
  int RequestCount() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  THttpReply ReplyFor(const THttpRequest& request);
  bool WaitFor(int ms);  // false when the server stops meanwhile

  int listenFd_ = -1;
  quint16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<std::thread> connections_;
  std::vector<THttpRequest> requests_;
  std::deque<THttpReply> queue_;
  std::function<THttpReply(const THttpRequest&)> handler_;
};

}  // namespace jz::test
