#include "online/http_client.h"

#include <QList>

#include <curl/curl.h>

#include <chrono>
#include <limits>
#include <mutex>

namespace jz {

using TClock = std::chrono::steady_clock;

// State of the request in progress, shared with libcurl's callbacks.
struct THttpTransfer {
  QByteArray body;
  QByteArray statusLine;
  long statusCode = 0;
  qint64 maxBytes = 0;
  int readTimeoutMs = 0;
  bool connected = false;
  bool tooLarge = false;
  bool idle = false;
  TClock::time_point lastActivity;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  void Reset(qint64 max, int readTimeout) {
    body.clear();
    statusLine.clear();
    statusCode = 0;
    maxBytes = max;
    readTimeoutMs = readTimeout;
    connected = tooLarge = idle = false;
    lastActivity = TClock::now();
    errorBuffer[0] = '\0';
  }
};

namespace {

constexpr char kUserAgent[] = "Mozilla/3.0";
constexpr qsizetype kMaxQuotedAddress = 300;

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The address as a message may show it: characters outside printable ASCII
// become %XX of their UTF-8 bytes, and a long address is cut.
QString QuoteAddress(const QString& address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const QByteArray utf8 = address.toUtf8();
  QString out;
  for (const char c : utf8) {
    if (out.size() >= kMaxQuotedAddress) {
      out.append(QStringLiteral("..."));
      break;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x21 && b <= 0x7E) {
      out.append(QLatin1Char(c));
    } else {
      out.append(QLatin1Char('%'));
      out.append(QLatin1Char(kHex[b >> 4]));
      out.append(QLatin1Char(kHex[b & 0x0F]));
    }
  }
  return out;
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

long ResponseCode(CURL* curl) {
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<THttpTransfer*>(user);
  const size_t n = size * count;
  t->lastActivity = TClock::now();
  // Every status line (a 1xx answer comes before the final one) replaces the last.
  const QByteArrayView line(data, static_cast<qsizetype>(n));
  if (line.startsWith("HTTP/")) {
    t->statusLine = line.toByteArray().trimmed();
    // "HTTP/1.1 404 Not Found": the code is the second word.
    const QList<QByteArray> words = t->statusLine.split(' ');
    t->statusCode = words.size() >= 2 ? words[1].toLong() : 0;
  }
  return n;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<THttpTransfer*>(user);
  const size_t n = size * count;
  t->lastActivity = TClock::now();
  // The body of an error answer is not wanted: stop at once, the status line says it.
  if (!IsSuccess(t->statusCode)) return 0;
  if (n > static_cast<size_t>(std::numeric_limits<qsizetype>::max()) ||
      t->body.size() > t->maxBytes - static_cast<qint64>(n)) {
    t->tooLarge = true;
    return 0;  // makes libcurl end the transfer with a write error
  }
  t->body.append(data, static_cast<qsizetype>(n));
  return n;
}

int PrereqCallback(void* user, char*, char*, int, int) {
  auto* t = static_cast<THttpTransfer*>(user);
  // The read time-out counts from the established connection; connecting has its own.
  t->connected = true;
  t->lastActivity = TClock::now();
  return CURL_PREREQFUNC_OK;
}

// libcurl 7.88 has no read time-out: the progress callback, which it calls
// at least about once a second, ends a transfer that received nothing for
// the read time-out.
int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<THttpTransfer*>(user);
  if (!t->connected) return 0;
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - t->lastActivity);
  if (quiet.count() >= t->readTimeoutMs) {
    t->idle = true;
    return 1;
  }
  return 0;
}

}  // namespace

THttpClient::THttpClient(const TOptions& options) : options_(options), transfer_(std::make_unique<THttpTransfer>()) {
  GlobalInitOnce();
  CURL* curl = curl_easy_init();
  curl_ = curl;
  if (!curl) return;
  THttpTransfer* t = transfer_.get();
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.ConnectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.DeadlineMs));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HeaderCallback);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &PrereqCallback);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

THttpClient::~THttpClient() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

TResult<QByteArray> THttpClient::Get(const QString& address, qint64 maxBytes, QByteArray* contentType) {
  if (const QString refused = CheckRequestAddress(address); !refused.isEmpty()) {
    return TResult<QByteArray>::Failure(refused);
  }
  auto* curl = static_cast<CURL*>(curl_);
  if (!curl) return TResult<QByteArray>::Failure(QStringLiteral("The HTTP client could not be created."));

  THttpTransfer* t = transfer_.get();
  t->Reset(maxBytes, options_.ReadTimeoutMs);
  const QByteArray url = address.toLatin1();  // checked above: printable ASCII only
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  const CURLcode rc = curl_easy_perform(curl);
  const long code = ResponseCode(curl);

  // An error answer is reported by its status line, whatever became of its body.
  if (code != 0 && !IsSuccess(code)) {
    QString line = PrintableText(t->statusLine);
    if (line.isEmpty()) line = QStringLiteral("HTTP status %1").arg(code);
    t->body.clear();
    return TResult<QByteArray>::Failure(line);
  }
  if (t->tooLarge) {
    t->body.clear();
    return TResult<QByteArray>::Failure(QStringLiteral("The answer is larger than %1 bytes.").arg(maxBytes));
  }
  if (t->idle) {
    t->body.clear();
    return TResult<QByteArray>::Failure(
        QStringLiteral("Read timed out: no data for %1 ms.").arg(options_.ReadTimeoutMs));
  }
  if (rc != CURLE_OK) {
    QString text = QString::fromLatin1(t->errorBuffer).trimmed();
    if (text.isEmpty()) text = QString::fromLatin1(curl_easy_strerror(rc));
    t->body.clear();
    return TResult<QByteArray>::Failure(text);
  }
  if (contentType) {
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    *contentType = type ? QByteArray(type) : QByteArray();
  }
  QByteArray body = std::move(t->body);
  t->body = QByteArray();
  return body;
}

TResult<QString> THttpClient::GetText(const QString& address, qint64 maxBytes) {
  QByteArray contentType;
  TResult<QByteArray> got = Get(address, maxBytes, &contentType);
  if (!got) return TResult<QString>::Failure(got.Error());
  const QByteArray& body = got.Value();
  return ContentTypeIsUtf8(contentType) ? QString::fromUtf8(body) : QString::fromLatin1(body);
}

TResult<QByteArray> THttpClient::GetBytes(const QString& address, qint64 maxBytes) {
  return Get(address, maxBytes, nullptr);
}

QString CheckRequestAddress(const QString& address) {
  const bool http = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                    address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
  if (!http) {
    return QStringLiteral("Address refused, only http and https are fetched: %1").arg(QuoteAddress(address));
  }
  for (const QChar c : address) {
    if (c.unicode() < 0x21 || c.unicode() > 0x7E) {
      return QStringLiteral(
                 "Address refused, it holds a space, a line break or another control or non-ASCII "
                 "character: %1")
          .arg(QuoteAddress(address));
    }
  }
  return {};
}

bool ContentTypeIsUtf8(QByteArrayView contentType) {
  const QByteArray lower = contentType.toByteArray().toLower();
  const qsizetype at = lower.indexOf("charset=");
  if (at < 0) return false;
  QByteArray value = lower.mid(at + 8);
  const qsizetype end = value.indexOf(';');
  if (end >= 0) value.truncate(end);
  value = value.trimmed();
  if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
  return value == "utf-8" || value == "utf8";
}

}  // namespace jz
