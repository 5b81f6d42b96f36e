#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace jz {

struct THttpTransfer;

// Blocking HTTP/1.1 GET over libcurl's easy interface, configured once:
// connect and read time-outs, an overall deadline, no proxy, http and https
// only, User-Agent "Mozilla/3.0" unless another is given. libcurl never
// follows a redirect itself; GetBytes follows one only under redirect rules,
// checking every hop. Any other answer status than 2xx is an HttpStatus
// error with the answer's status line. A request can be stopped from another
// thread (Cancel): libcurl's progress callback ends it within about a second.
class THttpClient {
 public:
  struct TOptions {
    int ConnectTimeoutMs = 5000;
    int ReadTimeoutMs = 5000;  // no byte received for this long
    int DeadlineMs = 30000;    // the whole request, every hop of a redirect chain included
    QByteArray UserAgent = "Mozilla/3.0";
    // Called before and after every request this client sends (redirect hops included).
    std::function<void(const QString& address)> BeforeRequest;
    std::function<void(const QString& address)> AfterRequest;
  };

  // When a redirect answer (301, 302, 303, 307, 308) is followed.
  struct TRedirectRules {
    int MaxHops = 5;
    // Whether a hop may lead to a loopback or private host (LocalHostReason).
    bool AllowLocalHosts = false;
  };

  // The answer to a request that does not follow redirects and wants no body.
  struct TProbeAnswer {
    long Status = 0;
    QString Location;  // of a redirect answer, resolved against the address; may be empty
  };

  explicit THttpClient(const TOptions& options);
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // The body as text: UTF-8 when the content type names that charset,
  // else one character per byte. A body above maxBytes is an error.
  TCoreResult<QString> GetText(const QString& address, qint64 maxBytes);
  // The body's bytes unchanged. With rules, up to rules->MaxHops redirects
  // are followed (each target checked as the first address, and by the
  // rules); the deadline and maxBytes hold for the whole chain.
  TCoreResult<QByteArray> GetBytes(const QString& address, qint64 maxBytes, const TRedirectRules* rules = nullptr);
  // The status of an answer, and where a redirect points, without reading
  // any body. A status other than 2xx, 3xx and 404 is an error.
  TCoreResult<TProbeAnswer> Probe(const QString& address);

  // The address the last successful GetBytes got its body from.
  const QString& FinalAddress() const { return finalAddress_; }

  // Stops the request in progress and every later one with TransferCancelled;
  // safe from any thread.
  void Cancel() { ownCancel_.store(true); }
  // Listens to the owner's stop flag instead of its own (nullptr: its own
  // again); the flag must outlive the requests.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancelled_ = flag ? flag : &ownCancel_; }

 private:
  struct TOutcome;
  TOutcome Perform(const QString& address, qint64 maxBytes, bool wantBody, int deadlineMs);
  TCoreResult<QByteArray> Get(const QString& address, qint64 maxBytes, QByteArray* contentType,
                              const TRedirectRules* rules);

  void* curl_ = nullptr;
  TOptions options_;
  std::unique_ptr<THttpTransfer> transfer_;
  QString finalAddress_;
  std::atomic<bool> ownCancel_{false};
  const std::atomic<bool>* cancelled_ = &ownCancel_;
};

// Nothing when the address may be sent: http or https, only printable ASCII
// without spaces (so that it cannot carry a line break into the request),
// and no user information before the host (libcurl would send it as
// credentials). Otherwise the refusal, its Path the address quoted with such
// characters escaped and any user information hidden.
std::optional<TCoreError> CheckRequestAddress(const QString& address);

// None unless the address's host is "localhost" (or below it), or a literal
// IPv4 or IPv6 address of a loopback, private, link-local, shared, multicast
// or unspecified range, in any form a resolver accepts ("127.1", "0x7f.0.0.1",
// "[::ffff:10.0.0.1]").
TLocalHost LocalHostReason(const QString& address);
inline bool IsLocalAddress(const QString& address) { return LocalHostReason(address) != TLocalHost::None; }

// The address as a message may show it: user information hidden, characters
// outside printable ASCII as %XX of their UTF-8 bytes, a long address cut
// and "..." appended.
QString QuoteAddress(const QString& address);

// Whether a content type names the charset UTF-8 ("UTF-8" or "UTF8", any case).
bool ContentTypeIsUtf8(QByteArrayView contentType);

}  // namespace jz
