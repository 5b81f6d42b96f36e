#include "online/cover_downloader.h"

#include "cli/error_texts.h"

#include "support/http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace jz {
namespace {

using test::THttpReply;
using test::THttpRequest;
using test::THttpServer;

constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
const QByteArray kPicture = QByteArray("\xFF\xD8\xFF\xE0 picture bytes \xFF\xD9", 20);

QByteArray Answer(const QByteArray& images) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lfm status=\"ok\"><album><name>Believe</name>"
         "<artist>Cher</artist>" +
         images + "</album></lfm>";
}

QByteArray Image(const char* size, const QByteArray& address) {
  return QByteArray("<image size=\"") + size + "\">" + address + "</image>";
}

// A downloader against a loopback server, recording what it reports.
class CoverDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    folderPath_ = folder_.path() + "/";
    settings_.Endpoint = server_.BaseUrl();
    settings_.ApiKey = kKey;
  }

  // The album request gets albumReply; "/covers/..." targets get their entry of pictures_.
  void Serve(THttpReply albumReply) {
    albumReply_ = std::move(albumReply);
    server_.SetHandler([this](const THttpRequest& r) {
      if (r.Target.startsWith("/2.0/")) return albumReply_;
      auto it = pictures_.find(r.Target);
      return it != pictures_.end() ? it->second : THttpReply::Status(404, "Not Found");
    });
  }
  QByteArray Base() const { return server_.BaseUrl().toLatin1(); }

  std::unique_ptr<TCoverDownloader> Make() {
    auto d = std::make_unique<TCoverDownloader>(settings_);
    d->OnXmlLoaded = [this](TCoverDownloader&, const QString& t) { events_.append("status:" + t); };
    d->OnDownloadStart = [this](TCoverDownloader&, const QString& t) { events_.append("status:" + t); };
    // Each warning as the CLI words it, and its kind.
    d->OnWarning = [this](TCoverDownloader&, const TCoreError& w) {
      const QString t = cli::EnglishError(w);
      events_.append("warning:" + t);
      warnings_.append(t);
      kinds_.push_back(w.Kind);
    };
    d->OnAskFileName = [this](TCoverDownloader&, quint8 type, QString& name) {
      events_.append(QStringLiteral("ask:%1:%2").arg(type).arg(name));
      if (answerName_) name = *answerName_;
    };
    return d;
  }

  QStringList FolderEntries() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden); }

  THttpServer server_;
  QTemporaryDir folder_;
  QString folderPath_;
  TOnlineSettings settings_;
  THttpReply albumReply_;
  std::map<QByteArray, THttpReply> pictures_;
  QStringList events_;
  QStringList warnings_;
  std::vector<TErrorKind> kinds_;
  std::optional<QString> answerName_;
};

// A warning pattern: exact text, or "~" and a part it must contain.
bool Matches(const QString& pattern, const QString& text) {
  return pattern.startsWith('~') ? text.contains(pattern.mid(1)) : text == pattern;
}

const QString kNoUrl = QString::fromUtf8(kNoCoverUrlText);
const QString kUnknown = QString::fromUtf8(kUnknownPictureTypeText);

struct TFlowCase {
  const char* name;
  QByteArray images;                     // the answer's image elements; "@" is the server's base address
  std::vector<std::pair<QByteArray, THttpReply>> pictures;  // target -> reply
  THttpReply album = {};                 // used when images is empty and album.Raw is set
  QStringList warnings;
  bool result;
  const char* savedName;                 // file in the folder, or nullptr
  std::vector<QByteArray> targets;       // the targets the server saw after the album request
};

class CoverFlowTest : public CoverDownloaderTest, public ::testing::WithParamInterface<TFlowCase> {};

TEST_P(CoverFlowTest, WarningsResultAndFileFollowTheFailureTable) {
  const TFlowCase& c = GetParam();
  for (const auto& [target, reply] : c.pictures) pictures_[target] = reply;
  if (!c.album.Raw.isEmpty()) {
    Serve(c.album);
  } else {
    QByteArray images = c.images;
    Serve(THttpReply::Ok(Answer(images.replace("@", Base()))));
  }
  auto d = Make();
  EXPECT_EQ(d->DownloadCover("Cher", "Believe", folderPath_), c.result);

  ASSERT_EQ(warnings_.size(), c.warnings.size()) << warnings_.join(" | ").toStdString();
  for (qsizetype i = 0; i < warnings_.size(); ++i) {
    EXPECT_TRUE(Matches(c.warnings[i], warnings_[i])) << warnings_[i].toStdString();
  }
  const std::vector<THttpRequest> requests = server_.Requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_TRUE(requests[0].Target.startsWith("/2.0/?method=album.getinfo&api_key="));
  std::vector<QByteArray> targets;
  for (size_t i = 1; i < requests.size(); ++i) targets.push_back(requests[i].Target);
  EXPECT_EQ(targets, c.targets);

  if (c.savedName) {
    EXPECT_EQ(FolderEntries(), QStringList{c.savedName});
    EXPECT_EQ(d->SavedFileName, folderPath_ + c.savedName);
    QFile f(folderPath_ + c.savedName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kPicture);
  } else {
    EXPECT_TRUE(FolderEntries().isEmpty()) << FolderEntries().join(",").toStdString();
    EXPECT_TRUE(d->SavedFileName.isEmpty());
  }
}

THttpReply Picture() { return THttpReply::Ok(kPicture, "image/jpeg"); }

INSTANTIATE_TEST_SUITE_P(
    Lookups, CoverFlowTest,
    ::testing::Values(
        TFlowCase{"ExtraLargeAfterLarge",
                  Image("large", "@/covers/small.jpg") + Image("extralarge", "@/covers/big.jpg"),
                  {{"/covers/big.jpg", Picture()}}, {}, {}, true, "front (JacketizerDownload).jpg",
                  {"/covers/big.jpg"}},
        TFlowCase{"ExtraLargeBeforeLarge",
                  Image("extralarge", "@/covers/big.jpg") + Image("large", "@/covers/small.jpg"),
                  {{"/covers/big.jpg", Picture()}}, {}, {}, true, "front (JacketizerDownload).jpg",
                  {"/covers/big.jpg"}},
        TFlowCase{"EmptyExtraLargeBeforeFullLarge",
                  Image("extralarge", "") + Image("large", "@/covers/small.jpg"), {}, {}, {kNoUrl}, false,
                  nullptr, {}},
        TFlowCase{"NoMarker", "<image size=\"medium\">@/covers/m.jpg</image>", {}, {}, {kNoUrl, kNoUrl}, false,
                  nullptr, {}},
        TFlowCase{"Unterminated", "<image size=\"extralarge\">@/covers/big.jpg", {}, {}, {kNoUrl}, false, nullptr,
                  {}},
        TFlowCase{"CharacterReferenceSentUnchanged", Image("extralarge", "@/covers/a&amp;b.jpg"),
                  {{"/covers/a&amp;b.jpg", Picture()}}, {}, {}, true, "front (JacketizerDownload).jpg",
                  {"/covers/a&amp;b.jpg"}},
        TFlowCase{"UpperCaseJpg", Image("extralarge", "@/covers/A.JPG"), {{"/covers/A.JPG", Picture()}}, {}, {},
                  true, "front (JacketizerDownload).jpg", {"/covers/A.JPG"}},
        TFlowCase{"Png", Image("extralarge", "@/covers/a.png"), {{"/covers/a.png", Picture()}}, {}, {}, true,
                  "front (JacketizerDownload).png", {"/covers/a.png"}},
        TFlowCase{"Jpeg", Image("extralarge", "@/covers/a.jpeg"), {{"/covers/a.jpeg", Picture()}}, {}, {}, true,
                  "front (JacketizerDownload).jpg", {"/covers/a.jpeg"}},
        TFlowCase{"GifDownloadedThenRejected", Image("extralarge", "@/covers/a.gif"),
                  {{"/covers/a.gif", Picture()}}, {}, {kUnknown}, false, nullptr, {"/covers/a.gif"}},
        TFlowCase{"QueryAfterNameRejected", Image("extralarge", "@/covers/a.jpg?size=2"),
                  {{"/covers/a.jpg?size=2", Picture()}}, {}, {kUnknown}, false, nullptr,
                  {"/covers/a.jpg?size=2"}},
        TFlowCase{"AlbumNotFound", {}, {}, THttpReply::Status(404, "Not Found", "<lfm/>"),
                  {"HTTP/1.1 404 Not Found", kNoUrl}, false, nullptr, {}},
        TFlowCase{"AlbumServerError", {}, {}, THttpReply::Status(500, "Internal Server Error"),
                  {"HTTP/1.1 500 Internal Server Error", kNoUrl}, false, nullptr, {}},
        TFlowCase{"AlbumRedirectNotFollowed", {}, {},
                  THttpReply::Status(302, "Found", {}, "Location: /2.0/elsewhere\r\n"),
                  {"HTTP/1.1 302 Found", kNoUrl}, false, nullptr, {}},
        TFlowCase{"StatusLineControlCharactersMasked", {}, {},
                  THttpReply::Status(404, "Not\x1B[2J\x9B" "Found"), {"HTTP/1.1 404 Not?[2J?Found", kNoUrl}, false,
                  nullptr, {}},
        TFlowCase{"PictureNotFound", Image("extralarge", "@/covers/gone.jpg"), {}, {},
                  {"HTTP/1.1 404 Not Found"}, false, nullptr, {"/covers/gone.jpg"}},
        TFlowCase{"PictureFailsWithOtherEnding", Image("extralarge", "@/covers/a.gif"),
                  {{"/covers/a.gif", THttpReply::Status(500, "Internal Server Error")}}, {},
                  {"HTTP/1.1 500 Internal Server Error", kUnknown}, false, nullptr, {"/covers/a.gif"}},
        TFlowCase{"PictureRedirectNotFollowed", Image("extralarge", "@/covers/moved.jpg"),
                  {{"/covers/moved.jpg", THttpReply::Status(301, "Moved Permanently", {},
                                                            "Location: /covers/a.jpg\r\n")},
                   {"/covers/a.jpg", Picture()}},
                  {}, {"HTTP/1.1 301 Moved Permanently"}, false, nullptr, {"/covers/moved.jpg"}},
        // Content-Length promises more than is sent before the server closes.
        TFlowCase{"PictureCutShort", Image("extralarge", "@/covers/short.jpg"),
                  {{"/covers/short.jpg",
                    THttpReply{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + kPicture}}},
                  {}, {"~transfer closed"}, false, nullptr, {"/covers/short.jpg"}},
        TFlowCase{"FileAddressRefused", Image("extralarge", "file:///etc/passwd.jpg"), {}, {}, {"~Address refused"},
                  false, nullptr, {}},
        TFlowCase{"FileAddressRefusedOtherEnding", Image("extralarge", "file:///etc/passwd"), {}, {},
                  {"~Address refused", kUnknown}, false, nullptr, {}},
        TFlowCase{"FtpAddressRefused", Image("extralarge", "ftp://127.0.0.1/a.jpg"), {}, {}, {"~Address refused"},
                  false, nullptr, {}},
        TFlowCase{"LineBreakInAddressRefused",
                  Image("extralarge", "@/covers/a.jpg HTTP/1.1\r\nX-Injected: 1\r\nX: .jpg"), {}, {},
                  {"~Address refused"}, false, nullptr, {}},
        TFlowCase{"SpaceInAddressRefused", Image("extralarge", "@/covers/a b.jpg"), {{"/covers/a b.jpg", Picture()}},
                  {}, {"~Address refused"}, false, nullptr, {}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CoverDownloaderTest, AFileAddressIsNeverRead) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString local = elsewhere.path() + "/local.jpg";
  {
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kPicture);
  }
  for (const QString& address : {"file://" + local, "FILE://" + local, "file:" + local}) {
    Serve(THttpReply::Ok(Answer(Image("extralarge", address.toUtf8()))));
    warnings_.clear();
    auto d = Make();
    EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
    ASSERT_EQ(warnings_.size(), 1) << address.toStdString();
    EXPECT_TRUE(warnings_[0].startsWith("Address refused, only http and https")) << warnings_[0].toStdString();
    EXPECT_TRUE(FolderEntries().isEmpty());
  }
}

TEST_F(CoverDownloaderTest, RequestHasTheExactShapeLowerCasedAndEncoded) {
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg"))));
  pictures_["/covers/a.jpg"] = Picture();
  auto d = Make();
  ASSERT_TRUE(d->DownloadCover(QString::fromUtf8("Sigur Rós"), QString::fromUtf8("Ágætis Byrjun"), folderPath_));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Target,
            QByteArray("/2.0/?method=album.getinfo&api_key=") + kKey +
                "&artist=%73%69%67%75%72%20%72%C3%B3%73&album=%C3%A1%67%C3%A6%74%69%73%20%62%79%72%6A%75%6E");
  for (const THttpRequest& r : requests) {
    EXPECT_EQ(r.Method, "GET");
    EXPECT_EQ(r.Version, "HTTP/1.1");
    EXPECT_EQ(r.Header("User-Agent"), "Mozilla/3.0");
    EXPECT_TRUE(r.Header("Authorization").isEmpty());
    EXPECT_TRUE(r.Header("Cookie").isEmpty());
  }
  EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + QByteArray::number(server_.Port()));
}

TEST_F(CoverDownloaderTest, CapitalsAreRequestedInLowerCase) {
  auto d = Make();
  EXPECT_EQ(d->AlbumInfoAddress("AC/DC", "BACK IN BLACK"),
            server_.BaseUrl() + "/2.0/?method=album.getinfo&api_key=" + kKey +
                "&artist=%61%63%2F%64%63&album=%62%61%63%6B%20%69%6E%20%62%6C%61%63%6B");
}

TEST_F(CoverDownloaderTest, CallbacksComeInOrderAndTheOwnerSeesTheProposedName) {
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.png"))));
  pictures_["/covers/a.png"] = Picture();
  auto d = Make();
  ASSERT_TRUE(d->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_EQ(events_, (QStringList{"status:" + QString::fromUtf8(kXmlLoadedText),
                                  "status:" + QString::fromUtf8(kDownloadStartText),
                                  "ask:2:" + folderPath_ + "front (JacketizerDownload).png"}));
  EXPECT_EQ(d->PictureType, kPicturePng);
}

TEST_F(CoverDownloaderTest, StatusCallbacksRunEvenWhenTheRequestFails) {
  Serve(THttpReply::Status(404, "Not Found"));
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_EQ(events_, (QStringList{"warning:HTTP/1.1 404 Not Found", "status:" + QString::fromUtf8(kXmlLoadedText),
                                  "status:" + QString::fromUtf8(kDownloadStartText), "warning:" + kNoUrl}));
}

TEST_F(CoverDownloaderTest, WithoutCallbacksTheSameResult) {
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg"))));
  pictures_["/covers/a.jpg"] = Picture();
  TCoverDownloader d(settings_);
  ASSERT_TRUE(d.DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_EQ(d.SavedFileName, folderPath_ + kJpegFileName);
  EXPECT_EQ(FolderEntries(), QStringList{kJpegFileName});

  TCoverDownloader failing(settings_);
  Serve(THttpReply::Status(500, "Internal Server Error"));
  EXPECT_FALSE(failing.DownloadCover("Cher", "Believe", folderPath_));
}

TEST_F(CoverDownloaderTest, TheOwnerChoosesAnotherNameOrCancels) {
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg"))));
  pictures_["/covers/a.jpg"] = Picture();
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  answerName_ = other.path() + "/chosen.jpg";
  auto d = Make();
  ASSERT_TRUE(d->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_EQ(d->SavedFileName, other.path() + "/chosen.jpg");
  EXPECT_TRUE(QFile::exists(other.path() + "/chosen.jpg"));
  EXPECT_TRUE(FolderEntries().isEmpty());

  answerName_ = QString();
  warnings_.clear();
  auto cancelled = Make();
  EXPECT_FALSE(cancelled->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_TRUE(warnings_.isEmpty());
  EXPECT_TRUE(cancelled->SavedFileName.isEmpty());
  EXPECT_TRUE(FolderEntries().isEmpty());
}

TEST_F(CoverDownloaderTest, AnExistingFileIsReplaced) {
  {
    QFile old(folderPath_ + kJpegFileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1000, 'x'));
  }
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg"))));
  pictures_["/covers/a.jpg"] = Picture();
  auto d = Make();
  ASSERT_TRUE(d->DownloadCover("Cher", "Believe", folderPath_));
  QFile f(folderPath_ + kJpegFileName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), kPicture);
  EXPECT_EQ(FolderEntries(), QStringList{kJpegFileName});
}

TEST_F(CoverDownloaderTest, AFileThatCannotBeWrittenIsAWarningAndLeavesNothing) {
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg"))));
  pictures_["/covers/a.jpg"] = Picture();
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_ + "missing/"));
  ASSERT_EQ(warnings_.size(), 1);
  EXPECT_TRUE(warnings_[0].startsWith("Cannot write file \"" + folderPath_ + "missing/" + kJpegFileName + "\""))
      << warnings_[0].toStdString();
  EXPECT_TRUE(d->SavedFileName.isEmpty());
  EXPECT_TRUE(FolderEntries().isEmpty());
  EXPECT_TRUE(QDir(folderPath_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

class MissingKeyTest : public CoverDownloaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingKeyTest, OneWarningAndNoRequestAtAll) {
  settings_.ApiKey = QString::fromLatin1(GetParam());
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg"))));
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_EQ(kinds_, std::vector<TErrorKind>{TErrorKind::MissingApiKey});
  EXPECT_EQ(events_, QStringList{"warning:" + cli::EnglishError(TCoreError(TErrorKind::MissingApiKey))});
  EXPECT_TRUE(warnings_[0].contains("JACKETIZER_LASTFM_API_KEY"));
  if (!settings_.ApiKey.isEmpty()) {
    EXPECT_FALSE(warnings_[0].contains(settings_.ApiKey));
  }
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_TRUE(FolderEntries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, MissingKeyTest,
                         ::testing::Values("", "0123456789abcdef", "0123456789ABCDEF0123456789ABCDEF",
                                           "0123456789abcdef0123456789abcdef&x=1"));

TEST_F(CoverDownloaderTest, TheKeyNeverAppearsInAClientError) {
  // A space in the endpoint makes the client refuse the request and quote its address.
  settings_.Endpoint = server_.BaseUrl() + "/a b";
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  ASSERT_EQ(warnings_.size(), 2);
  EXPECT_TRUE(warnings_[0].contains("Address refused")) << warnings_[0].toStdString();
  EXPECT_TRUE(warnings_[0].contains("api_key=<api key>&artist=")) << warnings_[0].toStdString();
  EXPECT_FALSE(warnings_.join("").contains(kKey));
  EXPECT_EQ(server_.RequestCount(), 0);
}

struct TKeyLeakCase {
  const char* name;
  QString endpoint;     // "@" is the server's base address
  QByteArray address;   // the answer's picture address; "KEY" is the key
  const char* masked;   // part of the first warning
};

class KeyLeakTest : public CoverDownloaderTest, public ::testing::WithParamInterface<TKeyLeakCase> {};

TEST_P(KeyLeakTest, NoPartOfTheKeyReachesAWarning) {
  QString endpoint = GetParam().endpoint;
  settings_.Endpoint = endpoint.replace("@", server_.BaseUrl());
  QByteArray address = GetParam().address;
  Serve(THttpReply::Ok(Answer(Image("extralarge", address.replace("KEY", kKey)))));
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  ASSERT_FALSE(warnings_.isEmpty());
  EXPECT_TRUE(warnings_[0].contains(GetParam().masked)) << warnings_[0].toStdString();
  // Not even the first few characters of the key.
  for (const QString& w : warnings_) EXPECT_FALSE(w.contains(QByteArray(kKey).left(6))) << w.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, KeyLeakTest,
    ::testing::Values(
        // The refusal quotes the request address and cuts it in the middle of the key.
        TKeyLeakCase{"CutInTheMiddle", "ftp://" + QString(243, 'x'), {}, "api_key=<api key>..."},
        TKeyLeakCase{"CutAfterTheFirstCharacter", "ftp://" + QString(258, 'x'), {}, "api_key=<api key>..."},
        // The answer echoes the key inside the picture address, which is refused and quoted.
        TKeyLeakCase{"EchoedInTheAddress", "@", "file:///covers/KEY.jpg", "file:///covers/<api key>.jpg"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CoverDownloaderTest, AnAlbumAnswerOverItsCapIsAnError) {
  QByteArray body = Answer(Image("extralarge", Base() + "/covers/a.jpg"));
  body.append(QByteArray(settings_.MaxAnswerBytes + 1 - body.size(), ' '));
  Serve(THttpReply::Ok(body));
  pictures_["/covers/a.jpg"] = Picture();
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  ASSERT_EQ(warnings_.size(), 2);
  EXPECT_EQ(warnings_[0], "The answer is larger than 2097152 bytes.");
  EXPECT_EQ(warnings_[1], kNoUrl);
  EXPECT_EQ(server_.RequestCount(), 1);
}

TEST_F(CoverDownloaderTest, APictureOfUnknownLengthOverItsCapIsAnError) {
  settings_.MaxPictureBytes = 1000;
  Serve(THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg"))));
  // No Content-Length: the body ends when the server closes.
  pictures_["/covers/a.jpg"] = THttpReply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'p')};
  pictures_["/covers/b.jpg"] = THttpReply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(1000, 'p')};
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_EQ(warnings_, QStringList{"The answer is larger than 1000 bytes."});
  EXPECT_TRUE(FolderEntries().isEmpty());

  warnings_.clear();
  EXPECT_TRUE(d->DownloadPicture(Base() + "/covers/b.jpg"));  // exactly at the cap
  EXPECT_TRUE(warnings_.isEmpty());
}

TEST_F(CoverDownloaderTest, AServerThatNeverAnswersTimesOut) {
  settings_.ReadTimeoutMs = 300;
  THttpReply silent;
  silent.NeverAnswer = true;
  Serve(silent);
  auto d = Make();
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_GE(timer.elapsed(), 300);
  EXPECT_EQ(warnings_, (QStringList{"Read timed out: no data for 300 ms.", kNoUrl}));
}

TEST_F(CoverDownloaderTest, ASlowDripIsEndedByTheDeadline) {
  // Bytes keep coming faster than the read time-out, so only the deadline ends it.
  settings_.DeadlineMs = 800;
  THttpReply drip = THttpReply::Ok(Answer(Image("extralarge", Base() + "/covers/a.jpg")));
  drip.DripIntervalMs = 100;
  Serve(drip);
  auto d = Make();
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_GE(timer.elapsed(), 700);
  ASSERT_EQ(warnings_.size(), 2);
  EXPECT_TRUE(warnings_[0].contains("timed out")) << warnings_[0].toStdString();
  EXPECT_FALSE(warnings_[0].contains("Read timed out")) << warnings_[0].toStdString();
  EXPECT_EQ(warnings_[1], kNoUrl);
}

TEST_F(CoverDownloaderTest, NoServerListeningIsAConnectionError) {
  quint16 port;
  {
    THttpServer gone;
    port = gone.Port();
  }
  settings_.Endpoint = QStringLiteral("http://127.0.0.1:%1").arg(port);
  auto d = Make();
  EXPECT_FALSE(d->DownloadCover("Cher", "Believe", folderPath_));
  ASSERT_EQ(warnings_.size(), 2);
  EXPECT_FALSE(warnings_[0].isEmpty());
  EXPECT_EQ(warnings_[1], kNoUrl);
}

struct TDecodeCase {
  const char* contentType;
  const char* expected;
};

class AnswerDecodingTest : public CoverDownloaderTest, public ::testing::WithParamInterface<TDecodeCase> {};

TEST_P(AnswerDecodingTest, Utf8OnlyWhenTheContentTypeNamesIt) {
  Serve(THttpReply::Ok("caf\xC3\xA9", GetParam().contentType));
  auto d = Make();
  EXPECT_EQ(d->RequestAlbumInfo("a", "b"), QString::fromUtf8(GetParam().expected));
  EXPECT_TRUE(warnings_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ContentTypes, AnswerDecodingTest,
                         ::testing::Values(TDecodeCase{"text/xml; charset=UTF-8", "café"},
                                           TDecodeCase{"text/xml; charset=utf8", "café"},
                                           TDecodeCase{"text/xml;charset=\"UTF-8\"", "café"},
                                           TDecodeCase{"text/xml", "cafÃ©"},
                                           TDecodeCase{"text/xml; charset=ISO-8859-1", "cafÃ©"}));

}  // namespace
}  // namespace jz
