#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace jz {

struct THttpTransfer;

// Blocking HTTP/1.1 GET over libcurl's easy interface, configured once:
// connect and read time-outs, an overall deadline, no redirects, no proxy,
// http and https only, User-Agent "Mozilla/3.0". Any answer status other
// than 2xx is an error whose text is the answer's status line.
class THttpClient {
 public:
  struct TOptions {
    int ConnectTimeoutMs = 5000;
    int ReadTimeoutMs = 5000;  // no byte received for this long
    int DeadlineMs = 30000;    // the whole request
  };

  explicit THttpClient(const TOptions& options);
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // The body as text: UTF-8 when the content type names that charset,
  // else one character per byte. A body above maxBytes is an error.
  TResult<QString> GetText(const QString& address, qint64 maxBytes);
  // The body's bytes unchanged.
  TResult<QByteArray> GetBytes(const QString& address, qint64 maxBytes);

 private:
  TResult<QByteArray> Get(const QString& address, qint64 maxBytes, QByteArray* contentType);

  void* curl_ = nullptr;
  TOptions options_;
  std::unique_ptr<THttpTransfer> transfer_;
};

// Empty when the address may be sent: http or https, and only printable
// ASCII without spaces, so that it cannot carry a line break into the request.
// Otherwise the reason, quoting the address with such characters escaped.
QString CheckRequestAddress(const QString& address);

// Whether a content type names the charset UTF-8 ("UTF-8" or "UTF8", any case).
bool ContentTypeIsUtf8(QByteArrayView contentType);

}  // namespace jz
