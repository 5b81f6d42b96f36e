/*
 * Sends blocking GET requests over one reused libcurl handle and turns each outcome into a body, a
 * probe answer or an error. GetText and GetBytes go through Get, which loops over redirect hops;
 * Get and Probe both send through Perform, which checks the address, resets the shared
 * THttpTransfer and runs libcurl. The callbacks fill that state and may end a transfer early on
 * purpose, so the status and the flags are read before the CURLcode. Handle and state serve one
 * request at a time; just the cancel flag is meant to be set from another thread.
 */
#include "online/http_client.h"

#include "online/curl_loader.h"
#include "online/url_encode.h"

#include <QList>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace jz {

using TClock = std::chrono::steady_clock;

// State of the request in progress, shared with libcurl's callbacks.
struct THttpTransfer {
  QByteArray body;
  QByteArray statusLine;
  // The raw Location value, possibly relative; Get and Probe resolve it against the address that
  // was requested.
  QByteArray location;
  // Parsed from the status line by HeaderCallback, because WriteCallback must know it while the
  // transfer is still running.
  long statusCode = 0;
  qint64 maxBytes = 0;
  int readTimeoutMs = 0;
  bool wantBody = true;
  bool connected = false;
  bool tooLarge = false;
  bool idle = false;
  bool stopped = false;  // cancelled by the owner
  // Not owned. Perform sets it anew for each request, so a flag given to SetCancelFlag takes
  // effect from the next request on.
  const std::atomic<bool>* cancel = nullptr;
  TClock::time_point lastActivity;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Empties the state in place, because the curl handle keeps pointers to this object and to
  // errorBuffer. The cancel pointer is left alone; Perform sets it right afterwards.
  void Reset(qint64 max, int readTimeout, bool body_) {
    body.clear();
    statusLine.clear();
    location.clear();
    statusCode = 0;
    maxBytes = max;
    readTimeoutMs = readTimeout;
    wantBody = body_;
    connected = tooLarge = idle = stopped = false;
    lastActivity = TClock::now();
    // TransferError prefers this text to libcurl's generic one, so a leftover from an earlier
    // request would be reported for the wrong failure.
    errorBuffer[0] = '\0';
  }
};

struct THttpClient::TOutcome {
  // May be an error although Status is good: WriteCallback refuses an unwanted body, which libcurl
  // reports as a write error.
  CURLcode Code = CURLE_OK;
  long Status = 0;
  std::optional<TCoreError> Error;  // set when the request failed before or without an answer status
};

namespace {

// Counted in characters of the escaped output, not of the address.
constexpr qsizetype kMaxQuotedAddress = 300;

// libcurl's functions; called only once a handle exists, so the table is there.
const TCurlApi& Curl() { return *CurlApi(); }

// Runs the global set-up once per process, however many clients are constructed at the same time;
// other threads wait here until it is done.
void GlobalInitOnce(const TCurlApi& api) {
  static std::once_flag once;
  std::call_once(once, [&api] { api.GlobalInit(CURL_GLOBAL_DEFAULT); });
}

// The server's own words, made safe to print and show: control characters
// (C0, DEL and, read as Latin-1, C1) become '?', so that a reason phrase
// cannot move a terminal's cursor or hide text.
QString PrintableText(const QByteArray& bytes) {
  QString text = QString::fromLatin1(bytes);
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) c = QLatin1Char('?');
  }
  return text;
}

bool IsSuccess(long code) { return code >= 200 && code <= 299; }
bool IsRedirect(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

long ResponseCode(CURL* curl) {
  long code = 0;
  Curl().EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// libcurl hands over one header line per call, not null-terminated, hence the view with a length.
// Any return value other than n would end the transfer.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<THttpTransfer*>(user);
  const size_t n = size * count;
  t->lastActivity = TClock::now();
  const QByteArrayView line(data, static_cast<qsizetype>(n));
  if (line.startsWith("HTTP/")) {
    // Every status line (a 1xx answer comes before the final one) replaces the last.
    t->statusLine = line.toByteArray().trimmed();
    // A Location belongs to the answer whose status line came before it; one from an earlier
    // answer must not survive into the next.
    t->location.clear();
    // "HTTP/1.1 404 Not Found": the code is the second word.
    const QList<QByteArray> words = t->statusLine.split(' ');
    // A code that is missing or not a number becomes 0, which WriteCallback treats as no success
    // and so takes no body.
    t->statusCode = words.size() >= 2 ? words[1].toLong() : 0;
  } else if (line.size() > 9 && line.first(9).compare("location:", Qt::CaseInsensitive) == 0) {
    t->location = line.sliced(9).toByteArray().trimmed();
  }
  return n;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<THttpTransfer*>(user);
  const size_t n = size * count;
  t->lastActivity = TClock::now();
  // The body of an error or redirect answer is not wanted, nor that of a
  // probe: stop at once, the status line says it.
  if (!IsSuccess(t->statusCode) || !t->wantBody) return 0;
  // Subtracting from the limit avoids an overflow in size + n. With maxBytes 10 and 8 bytes held,
  // a block of 2 fits (8 > 8 is false) and a block of 3 does not (8 > 7).
  if (n > static_cast<size_t>(std::numeric_limits<qsizetype>::max()) ||
      t->body.size() > t->maxBytes - static_cast<qint64>(n)) {
    t->tooLarge = true;
    return 0;  // makes libcurl end the transfer with a write error
  }
  t->body.append(data, static_cast<qsizetype>(n));
  return n;
}

// libcurl calls this once the connection stands, or an old one is reused, and before the request
// is sent.
int PrereqCallback(void* user, char*, char*, int, int) {
  auto* t = static_cast<THttpTransfer*>(user);
  // The read time-out counts from the established connection; connecting has its own.
  t->connected = true;
  t->lastActivity = TClock::now();
  return CURL_PREREQFUNC_OK;
}

// libcurl 7.88 has no read time-out: the progress callback, which it calls
// at least about once a second, ends a transfer that received nothing for
// the read time-out. It also ends one that the owner cancelled, connecting
// included.
int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<THttpTransfer*>(user);
  // Tested before the connected check, so that a cancel also ends a request that is still
  // connecting.
  if (t->cancel && t->cancel->load()) {
    t->stopped = true;
    return 1;
  }
  // Until then CURLOPT_CONNECTTIMEOUT_MS sets the limit.
  if (!t->connected) return 0;
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - t->lastActivity);
  // With a limit of 5000 ms and the last byte at 12.0 s, the first call at or after 17.0 s ends
  // the transfer. A nonzero return makes libcurl abort, and the idle flag tells Get and Probe why.
  if (quiet.count() >= t->readTimeoutMs) {
    t->idle = true;
    return 1;
  }
  return 0;
}

// The part between "scheme://" and the path, query or fragment.
QStringView Authority(QStringView address) {
  const qsizetype scheme = address.indexOf(QLatin1String("://"));
  if (scheme < 0) return {};
  QStringView rest = address.sliced(scheme + 3);
  qsizetype end = rest.size();
  for (const char stop : {'/', '?', '#', '\\'}) {
    const qsizetype at = rest.indexOf(QLatin1Char(stop));
    if (at >= 0 && at < end) end = at;
  }
  return rest.first(end);
}

// The host of an address, lower-cased, without brackets, port or a final dot.
QString HostOf(QStringView address) {
  QStringView authority = Authority(address);
  const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) authority = authority.sliced(at + 1);
  QString host;
  if (authority.startsWith(QLatin1Char('['))) {
    const qsizetype close = authority.indexOf(QLatin1Char(']'));
    // Without a closing bracket, everything after the opening one is taken as the host.
    host = authority.sliced(1, (close < 0 ? authority.size() : close) - 1).toString();
    // A zone such as "%eth0" is cut off, because inet_pton in LocalHostReason would not accept the
    // address with it.
    const qsizetype zone = host.indexOf(QLatin1Char('%'));
    if (zone >= 0) host.truncate(zone);
  } else {
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    host = QUrl::fromPercentEncoding((colon < 0 ? authority : authority.first(colon)).toLatin1());
  }
  host = host.toLower();
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  return host;
}

bool InRange(quint32 ip, quint32 net, int bits) {
  const quint32 mask = bits == 0 ? 0 : ~quint32{0} << (32 - bits);
  return (ip & mask) == (net & mask);
}

// Takes the address in host byte order, the first octet in the highest byte, as the table is
// written; inet_aton's result needs ntohl first.
bool IsLocalIpv4(quint32 ip) {
  struct TRange {
    quint32 net;
    int bits;
  };
  static constexpr TRange kRanges[] = {
      {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16},
      {0xAC100000, 12}, {0xC0000000, 24}, {0xC0A80000, 16}, {0xC6120000, 15}, {0xE0000000, 4},
      {0xF0000000, 4},
  };
  for (const TRange& r : kRanges) {
    if (InRange(ip, r.net, r.bits)) return true;
  }
  return false;
}

bool IsLocalIpv6(const unsigned char* a) {
  static constexpr unsigned char kZero[16] = {};
  if (std::memcmp(a, kZero, 15) == 0 && (a[15] == 0 || a[15] == 1)) return true;  // :: and ::1
  if ((a[0] & 0xFE) == 0xFC) return true;                                       // fc00::/7
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return true;                       // fe80::/10
  if (a[0] == 0xFF) return true;                                                // multicast
  // An IPv4 address mapped (::ffff:a.b.c.d), compatible (::a.b.c.d) or translated (64:ff9b::a.b.c.d).
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr unsigned char kNat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(a, kMapped, 12) == 0 || std::memcmp(a, kZero, 12) == 0 || std::memcmp(a, kNat64, 12) == 0) {
    const quint32 ip = (quint32{a[12]} << 24) | (quint32{a[13]} << 16) | (quint32{a[14]} << 8) | a[15];
    return IsLocalIpv4(ip);
  }
  return false;
}

}  // namespace

QString QuoteAddress(const QString& address) {
  QString shown = address;
  // User information may be a password: never repeat it.
  const QStringView authority = Authority(address);
  const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) {
    const qsizetype start = authority.data() - address.data();
    shown = address.left(start) + QStringLiteral("***") + address.mid(start + at);
  }
  const QByteArray utf8 = shown.toUtf8();
  QString out;
  for (const char c : utf8) {
    // Tested before each byte is added, so an address of exactly 300 printable characters is shown
    // whole, without dots.
    if (out.size() >= kMaxQuotedAddress) {
      out.append(QStringLiteral("..."));
      break;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x21 && b <= 0x7E) {
      out.append(QLatin1Char(c));
    } else {
      out.append(UrlEncode(QByteArrayView(&c, 1)));
    }
  }
  return out;
}

// Options set here stay on the handle for its whole life; Perform sets just the URL and the time
// left. The handle keeps raw pointers into transfer_, which therefore must not be replaced while
// curl_ exists.
THttpClient::THttpClient(const TOptions& options) : options_(options), transfer_(std::make_unique<THttpTransfer>()) {
  // The first client loads libcurl; without it there is no handle, and every
  // request fails as one that could not be created.
  const TCurlApi* api = CurlApi();
  if (api) GlobalInitOnce(*api);
  CURL* curl = api ? api->EasyInit() : nullptr;
  curl_ = curl;
  if (!curl) return;
  THttpTransfer* t = transfer_.get();
  // Keeps libcurl from using signals for its time-outs, which does not go together with several
  // threads.
  Curl().EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  Curl().EasySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Curl().EasySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.ConnectTimeoutMs));
  Curl().EasySetopt(curl, CURLOPT_USERAGENT, options_.UserAgent.constData());
  // Get follows redirects itself, so that each target passes its checks before anything is sent
  // there.
  Curl().EasySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  Curl().EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().EasySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Curl().EasySetopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
  Curl().EasySetopt(curl, CURLOPT_ERRORBUFFER, t->errorBuffer);
  Curl().EasySetopt(curl, CURLOPT_HEADERFUNCTION, &HeaderCallback);
  Curl().EasySetopt(curl, CURLOPT_HEADERDATA, t);
  Curl().EasySetopt(curl, CURLOPT_WRITEFUNCTION, &WriteCallback);
  Curl().EasySetopt(curl, CURLOPT_WRITEDATA, t);
  Curl().EasySetopt(curl, CURLOPT_PREREQFUNCTION, &PrereqCallback);
  Curl().EasySetopt(curl, CURLOPT_PREREQDATA, t);
  Curl().EasySetopt(curl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
  Curl().EasySetopt(curl, CURLOPT_XFERINFODATA, t);
  // libcurl calls the progress function only with this at 0; without it neither the read time-out
  // nor a cancel would end a transfer.
  Curl().EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);
}

THttpClient::~THttpClient() {
  // Runs before the members are destroyed, so the state and error buffer that the handle points to
  // still exist.
  if (curl_) Curl().EasyCleanup(static_cast<CURL*>(curl_));
}

// Sends one request and follows nothing. A refused address, a missing handle or a cancel seen
// beforehand returns before BeforeRequest, so the two hooks run as a pair around requests that are
// really sent.
THttpClient::TOutcome THttpClient::Perform(const QString& address, qint64 maxBytes, bool wantBody, int deadlineMs) {
  TOutcome out;
  if (std::optional<TCoreError> refused = CheckRequestAddress(address)) {
    out.Error = std::move(refused);
    return out;
  }
  auto* curl = static_cast<CURL*>(curl_);
  if (!curl) {
    out.Error = TCoreError(TErrorKind::HttpClientNotCreated);
    return out;
  }
  if (cancelled_->load()) {
    out.Error = TCoreError(TErrorKind::TransferCancelled);
    return out;
  }
  THttpTransfer* t = transfer_.get();
  t->Reset(maxBytes, options_.ReadTimeoutMs, wantBody);
  t->cancel = cancelled_;
  const QByteArray url = address.toLatin1();  // checked above: printable ASCII only
  Curl().EasySetopt(curl, CURLOPT_URL, url.constData());
  Curl().EasySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs));
  if (options_.BeforeRequest) options_.BeforeRequest(address);
  out.Code = Curl().EasyPerform(curl);
  if (options_.AfterRequest) options_.AfterRequest(address);
  out.Status = ResponseCode(curl);
  // A cancel outranks any status already received; callers test Error first.
  if (t->stopped) out.Error = TCoreError(TErrorKind::TransferCancelled);
  return out;
}

namespace {

// An error answer by its status and status line.
TCoreError StatusError(TErrorKind kind, long status, const QByteArray& statusLine) {
  // The status line is the server's text, so it is made printable before it enters the error.
  return TCoreError(kind).WithNumber(status).WithSystem(PrintableText(statusLine));
}

// A transfer that libcurl ended, by its code and its own words.
TCoreError TransferError(CURLcode code, const char* errorBuffer, const QString& address) {
  QString text = QString::fromLatin1(errorBuffer).trimmed();
  // libcurl does not fill the buffer for every failure; its general text for the code stands in.
  if (text.isEmpty()) text = QString::fromLatin1(Curl().EasyStrerror(code));
  return TCoreError(TErrorKind::TransferFailed, QuoteAddress(address))
      .WithNumber(static_cast<qint64>(code))
      .WithSystem(PrintableText(text.toLatin1()));
}

}  // namespace

// Each pass of the loop sends one request and ends in a failure, the body or the next hop. The
// outcome is tested in a fixed order: Error, redirect, other status, tooLarge, idle and last the
// CURLcode, because the callbacks' own stops also show up there as errors.
TCoreResult<QByteArray> THttpClient::Get(const QString& firstAddress, qint64 maxBytes, QByteArray* contentType,
                                         const TRedirectRules* rules) {
  using TOut = TCoreResult<QByteArray>;
  const TClock::time_point start = TClock::now();
  QString address = firstAddress;
  THttpTransfer* t = transfer_.get();
  finalAddress_.clear();
  for (int hops = 0;; ++hops) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    const qint64 left = options_.DeadlineMs - spent;
    // A time-out of 0 would mean no limit to libcurl, so a used-up deadline must fail here. With
    // 30000 ms allowed and 12000 spent, the next hop gets 18000. A deadline that passes during a
    // transfer comes back as TransferFailed.
    if (left <= 0) return TOut::Failure(TCoreError(TErrorKind::DeadlineExceeded).WithNumber(options_.DeadlineMs));
    TOutcome got = Perform(address, maxBytes, true, static_cast<int>(left));
    if (got.Error) {
      t->body.clear();
      return TOut::Failure(std::move(*got.Error));
    }

    // Without rules a redirect falls through to the HttpStatus error below.
    if (rules && IsRedirect(got.Status)) {
      // hops counts the redirects already followed: with MaxHops 5 the sixth redirect answer
      // fails, with 0 the first does.
      if (hops >= rules->MaxHops) {
        return TOut::Failure(TCoreError(TErrorKind::TooManyRedirects, QuoteAddress(QString::fromLatin1(t->location)))
                                 .WithNumber(rules->MaxHops));
      }
      if (t->location.isEmpty()) {
        return TOut::Failure(StatusError(TErrorKind::RedirectWithoutLocation, got.Status, t->statusLine));
      }
      const QString next = QUrl(address).resolved(QUrl(QString::fromLatin1(t->location))).toString(QUrl::FullyEncoded);
      if (!rules->AllowLocalHosts) {
        if (const TLocalHost local = LocalHostReason(next); local != TLocalHost::None) {
          return TOut::Failure(
              TCoreError(TErrorKind::RedirectIsLocal, QuoteAddress(next)).WithNumber(static_cast<int>(local)));
        }
      }
      address = next;
      continue;
    }
    // An error answer is reported by its status line, whatever became of its body.
    if (got.Status != 0 && !IsSuccess(got.Status)) {
      t->body.clear();
      return TOut::Failure(StatusError(TErrorKind::HttpStatus, got.Status, t->statusLine));
    }
    // Must come before the test of got.Code, where this would appear as a mere write error.
    if (t->tooLarge) {
      t->body.clear();
      return TOut::Failure(TCoreError(TErrorKind::AnswerTooLarge).WithNumber(maxBytes));
    }
    if (t->idle) {
      t->body.clear();
      return TOut::Failure(TCoreError(TErrorKind::ReadTimeout).WithNumber(options_.ReadTimeoutMs));
    }
    if (got.Code != CURLE_OK) {
      t->body.clear();
      return TOut::Failure(TransferError(got.Code, t->errorBuffer, address));
    }
    if (contentType) {
      // The text belongs to libcurl and lasts only until the handle is used again or freed, so it
      // is copied.
      const char* type = nullptr;
      Curl().EasyGetinfo(static_cast<CURL*>(curl_), CURLINFO_CONTENT_TYPE, &type);
      *contentType = type ? QByteArray(type) : QByteArray();
    }
    finalAddress_ = address;
    QByteArray body = std::move(t->body);
    // A moved-from array has no promised content; this leaves the shared state empty.
    t->body = QByteArray();
    return body;
  }
}

TCoreResult<THttpClient::TProbeAnswer> THttpClient::Probe(const QString& address) {
  using TOut = TCoreResult<TProbeAnswer>;
  TOutcome got = Perform(address, 0, false, options_.DeadlineMs);
  if (got.Error) return TOut::Failure(std::move(*got.Error));
  THttpTransfer* t = transfer_.get();
  // got.Code is ignored when the status is accepted, since WriteCallback stops the transfer at the
  // first body byte. Of the 3xx codes, those in IsRedirect count; a 304 is an HttpStatus error.
  if (got.Status == 0 || (!IsSuccess(got.Status) && !IsRedirect(got.Status) && got.Status != 404)) {
    if (got.Status != 0) return TOut::Failure(StatusError(TErrorKind::HttpStatus, got.Status, t->statusLine));
    if (t->idle) return TOut::Failure(TCoreError(TErrorKind::ReadTimeout).WithNumber(options_.ReadTimeoutMs));
    return TOut::Failure(TransferError(got.Code, t->errorBuffer, address));
  }
  TProbeAnswer answer;
  answer.Status = got.Status;
  if (IsRedirect(got.Status) && !t->location.isEmpty()) {
    answer.Location = QUrl(address).resolved(QUrl(QString::fromLatin1(t->location))).toString(QUrl::FullyEncoded);
  }
  return answer;
}

TCoreResult<QString> THttpClient::GetText(const QString& address, qint64 maxBytes) {
  QByteArray contentType;
  // No rules are passed, so a redirect answer is an error for text requests.
  TCoreResult<QByteArray> got = Get(address, maxBytes, &contentType, nullptr);
  if (!got) return TCoreResult<QString>::Failure(got.Error());
  const QByteArray& body = got.Value();
  return ContentTypeIsUtf8(contentType) ? QString::fromUtf8(body) : QString::fromLatin1(body);
}

TCoreResult<QByteArray> THttpClient::GetBytes(const QString& address, qint64 maxBytes, const TRedirectRules* rules) {
  return Get(address, maxBytes, nullptr, rules);
}

std::optional<TCoreError> CheckRequestAddress(const QString& address) {
  const bool http = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                    address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
  if (!http) return TCoreError(TErrorKind::AddressNotHttp, QuoteAddress(address));
  for (const QChar c : address) {
    // This also makes the toLatin1 conversion in Perform lossless.
    if (c.unicode() < 0x21 || c.unicode() > 0x7E) return TCoreError(TErrorKind::AddressHasControl, QuoteAddress(address));
  }
  // Looks at the authority alone, so an '@' in the path or query is allowed.
  if (Authority(address).contains(QLatin1Char('@'))) {
    return TCoreError(TErrorKind::AddressHasUserInfo, QuoteAddress(address));
  }
  return std::nullopt;
}

TLocalHost LocalHostReason(const QString& address) {
  const QString host = HostOf(address);
  // The dot in the suffix keeps a name such as "mylocalhost" out.
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return TLocalHost::ThisMachine;
  const QByteArray bytes = host.toLatin1();
  in6_addr v6{};
  if (::inet_pton(AF_INET6, bytes.constData(), &v6) == 1) {
    return IsLocalIpv6(v6.s6_addr) ? TLocalHost::PrivateAddress : TLocalHost::None;
  }
  // inet_aton takes the shortened, octal and hexadecimal forms that resolvers accept too.
  in_addr v4{};
  if (!host.isEmpty() && ::inet_aton(bytes.constData(), &v4) != 0) {
    return IsLocalIpv4(ntohl(v4.s_addr)) ? TLocalHost::PrivateAddress : TLocalHost::None;
  }
  return TLocalHost::None;
}

// For 'text/html; charset="UTF-8"; a=b' the value is cut at the ';' and stripped of its quotes,
// which leaves "utf-8". Without a charset the result is false, and GetText then reads the body as
// Latin-1.
bool ContentTypeIsUtf8(QByteArrayView contentType) {
  const QByteArray lower = contentType.toByteArray().toLower();
  const qsizetype at = lower.indexOf("charset=");
  if (at < 0) return false;
  QByteArray value = lower.mid(at + 8);
  const qsizetype end = value.indexOf(';');
  if (end >= 0) value.truncate(end);
  value = value.trimmed();
  // The size test is needed because a lone quote both starts and ends the value.
  if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
  return value == "utf-8" || value == "utf8";
}

}  // namespace jz
