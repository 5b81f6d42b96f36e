#include "online/cover_lookup.h"

#include "cli/error_texts.h"

#include "online/cover_downloader.h"
#include "support/fake_cover_services.h"
#include "support/temp_dir.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace jz {
namespace {

using test::THttpReply;
using test::THttpRequest;
using test::THttpServer;
using test::TTempDir;

constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
const QString kNoUrl = QString::fromUtf8(kNoCoverUrlText);
const QString kStart = QString::fromUtf8(kDownloadStartText);

// A lookup against the loopback stand-ins, recording what it reports.
class CoverLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.Path() + "/";
    settings_.Endpoint = lastFm_.BaseUrl();
    settings_.MusicBrainzEndpoint = services_.MusicBrainzEndpoint();
    settings_.CoverArtArchiveEndpoint = services_.CoverArtArchiveEndpoint();
    settings_.ItunesEndpoint = services_.ItunesEndpoint();
    settings_.MusicBrainzIntervalMs = 0;
    settings_.Homepage = "https://example.org/jacketizer";
    lastFm_.SetHandler([](const THttpRequest&) { return THttpReply::Status(404, "Not Found"); });
  }

  TCoverLookupEvents Events() {
    TCoverLookupEvents e;
    e.Status = [this](const QString& t) { events_.append("status:" + t); };
    // Each warning as the CLI words it.
    e.Warning = [this](const TCoreError& w) {
      const QString t = cli::EnglishError(w);
      events_.append("warning:" + t);
      warnings_.append(t);
    };
    e.ConfirmDownload = [this](const TCoverCandidate& c) {
      events_.append("confirm:" + c.Source);
      return confirm_;
    };
    return e;
  }

  // Only albums named Believe by Cher are taken.
  static bool Matcher(const QString& artist, const QString& album) {
    return artist.compare("Cher", Qt::CaseInsensitive) == 0 && album.compare("Believe", Qt::CaseInsensitive) == 0;
  }

  bool Run() {
    TCoverLookup lookup(settings_, &Matcher, Events());
    const bool saved = lookup.DownloadCover("Cher", "Believe", folder_);
    saved_ = lookup.SavedFileName;
    return saved;
  }

  QStringList Statuses() const { return events_.filter(QRegularExpression("^status:")); }

  test::TFakeCoverServices services_;
  THttpServer lastFm_;
  TTempDir dir_;
  QString folder_;
  TOnlineSettings settings_;
  QStringList events_;
  QStringList warnings_;
  QString saved_;
  bool confirm_ = true;
};

TEST_F(CoverLookupTest, WithoutAKeyTheArchiveGivesTheSecondReleasesFrontImage) {
  ASSERT_TRUE(Run()) << warnings_.join(" | ").toStdString();
  EXPECT_EQ(saved_, folder_ + kJpegFileName);
  EXPECT_EQ(TTempDir::Read(saved_), services_.ArchivePicture);
  EXPECT_TRUE(warnings_.isEmpty());
  EXPECT_EQ(events_, (QStringList{"status:Suche bei MusicBrainz ...", "status:Suche bei Cover Art Archive ...",
                                  "status:" + kStart, "confirm:musicbrainz"}));
  EXPECT_EQ(lastFm_.RequestCount(), 0);
  EXPECT_EQ(services_.Itunes.RequestCount(), 0);

  const auto search = services_.MusicBrainz.Requests();
  ASSERT_EQ(search.size(), 1u);
  // release:"Believe" AND artist:"Cher", every byte encoded.
  EXPECT_EQ(search[0].Target,
            "/ws/2/release/?query=%72%65%6C%65%61%73%65%3A%22%42%65%6C%69%65%76%65%22%20%41%4E%44%20%61%72%74%69"
            "%73%74%3A%22%43%68%65%72%22&fmt=json&limit=5");
  const auto archive = services_.Archive.Requests();
  ASSERT_EQ(archive.size(), 2u);
  EXPECT_EQ(archive[0].Target, QByteArray("/release/") + test::kReleaseWithoutFront + "/front-500");
  EXPECT_EQ(archive[1].Target, QByteArray("/release/") + test::kReleaseWithFront + "/front-500");
  const QByteArray agent = MusicBrainzUserAgent(settings_).toLatin1();
  EXPECT_TRUE(QRegularExpression("^Jacketizer/[0-9.]+ \\( https://example\\.org/jacketizer \\)$")
                  .match(QString::fromLatin1(agent))
                  .hasMatch())
      << agent.toStdString();
  for (const auto& r : search) EXPECT_EQ(r.Header("User-Agent"), agent);
  for (const auto& r : archive) EXPECT_EQ(r.Header("User-Agent"), agent);
}

TEST_F(CoverLookupTest, AHomepageThatCouldBreakTheHeaderFallsBackToTheProgramsPage) {
  settings_.Homepage.clear();
  const QString fallback = MusicBrainzUserAgent(settings_);
  EXPECT_TRUE(QRegularExpression("^Jacketizer/[0-9.]+( \\( [!-~]+ \\))?$").match(fallback).hasMatch())
      << fallback.toStdString();
  for (const char* homepage : {"https://a.example/ )x", "https://a.example/\r\nX-Injected: 1", "caf\xC3\xA9"}) {
    settings_.Homepage = QString::fromUtf8(homepage);
    EXPECT_EQ(MusicBrainzUserAgent(settings_), fallback) << homepage;
  }
}

struct TFallbackCase {
  const char* name;
  THttpReply musicBrainz;
  QStringList warnings;  // "~" and a part the warning must contain
};

class FallbackTest : public CoverLookupTest, public ::testing::WithParamInterface<TFallbackCase> {};

TEST_P(FallbackTest, MusicBrainzWithoutAPictureHandsOnToItunes) {
  settings_.ReadTimeoutMs = 300;
  services_.MusicBrainzOverride = GetParam().musicBrainz;
  ASSERT_TRUE(Run()) << warnings_.join(" | ").toStdString();
  EXPECT_EQ(saved_, folder_ + kPngFileName);
  EXPECT_EQ(TTempDir::Read(saved_), services_.ItunesPicture);
  ASSERT_EQ(warnings_.size(), GetParam().warnings.size()) << warnings_.join(" | ").toStdString();
  for (qsizetype i = 0; i < warnings_.size(); ++i) {
    EXPECT_TRUE(warnings_[i].contains(GetParam().warnings[i].mid(1))) << warnings_[i].toStdString();
  }
  EXPECT_FALSE(warnings_.contains(kNoUrl));
  EXPECT_TRUE(events_.contains("status:Suche bei iTunes ..."));
  // The first result is another album: only the one searched for is fetched, at the large size.
  std::vector<QByteArray> pictures;
  for (const auto& r : services_.Pictures.Requests()) pictures.push_back(r.Target);
  EXPECT_EQ(pictures, std::vector<QByteArray>{"/itunes/believe/1200x1200bb.jpg"});
}

THttpReply Silent() {
  THttpReply r;
  r.NeverAnswer = true;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FallbackTest,
    ::testing::Values(
        TFallbackCase{"NoRelease", THttpReply::Ok("{\"releases\":[]}", "application/json"), {}},
        TFallbackCase{"OnlyLowScores",
                      THttpReply::Ok("{\"releases\":[{\"id\":\"22222222-2222-4222-8222-222222222222\",\"score\":89}]}",
                                     "application/json"),
                      {}},
        TFallbackCase{"ServerError", THttpReply::Status(503, "Service Unavailable"),
                      {"~MusicBrainz: HTTP/1.1 503 Service Unavailable"}},
        TFallbackCase{"NotJson", THttpReply::Ok("<html>busy</html>", "text/html"), {"~MusicBrainz: The answer is not valid JSON"}},
        TFallbackCase{"TooDeep", THttpReply::Ok(QByteArray(40, '[') + QByteArray(40, ']'), "application/json"),
                      {"~nested deeper than 32"}},
        TFallbackCase{"Slow", Silent(), {"~MusicBrainz: Read timed out"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CoverLookupTest, ItunesFallsBackToTheAddressAsGivenWhenTheLargeOneFails) {
  settings_.Sources = {"itunes"};
  services_.ItunesLargeMissing = true;
  ASSERT_TRUE(Run()) << warnings_.join(" | ").toStdString();
  std::vector<QByteArray> pictures;
  for (const auto& r : services_.Pictures.Requests()) pictures.push_back(r.Target);
  EXPECT_EQ(pictures, (std::vector<QByteArray>{"/itunes/believe/1200x1200bb.jpg", "/itunes/believe/100x100bb.jpg"}));
  EXPECT_TRUE(warnings_.isEmpty());
}

TEST_F(CoverLookupTest, TheOrderIsTheSettingsOrder) {
  settings_.Sources = {"itunes", "musicbrainz"};
  ASSERT_TRUE(Run());
  EXPECT_EQ(saved_, folder_ + kPngFileName);
  EXPECT_EQ(services_.MusicBrainz.RequestCount(), 0);
}

TEST_F(CoverLookupTest, WithAKeyLastFmComesFirstAndItsFailureHandsOn) {
  settings_.ApiKey = kKey;
  ASSERT_TRUE(Run());
  EXPECT_EQ(lastFm_.RequestCount(), 1);
  EXPECT_EQ(warnings_, QStringList{"HTTP/1.1 404 Not Found"});
  EXPECT_EQ(Statuses().mid(0, 3), (QStringList{"status:Suche bei last.fm ...", "status:XML-Daten geladen ...",
                                               "status:Suche bei MusicBrainz ..."}));
  EXPECT_EQ(TTempDir::Read(saved_), services_.ArchivePicture);
}

TEST_F(CoverLookupTest, WhenEverySourceComesUpEmptyOneFinalWarning) {
  settings_.ApiKey = kKey;
  services_.MusicBrainzOverride = THttpReply::Ok("{\"releases\":[]}", "application/json");
  services_.ItunesOverride = THttpReply::Ok("{\"resultCount\":0,\"results\":[]}", "application/json");
  EXPECT_FALSE(Run());
  EXPECT_EQ(warnings_, (QStringList{"HTTP/1.1 404 Not Found", kNoUrl}));
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

TEST_F(CoverLookupTest, LastFmAloneWithoutAKeyWarnsOnceAndSendsNothing) {
  settings_.Sources = {"lastfm"};
  EXPECT_FALSE(Run());
  EXPECT_EQ(events_, QStringList{"warning:" + cli::EnglishError(TCoreError(TErrorKind::MissingApiKey))});
  EXPECT_EQ(lastFm_.RequestCount(), 0);
}

TEST_F(CoverLookupTest, NothingIsDownloadedWithoutConfirmation) {
  confirm_ = false;
  EXPECT_FALSE(Run());
  EXPECT_EQ(events_.last(), "confirm:musicbrainz");
  EXPECT_EQ(services_.Pictures.RequestCount(), 0);
  EXPECT_TRUE(warnings_.isEmpty());
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

TEST_F(CoverLookupTest, BytesThatAreNoPictureAreNotStored) {
  settings_.Sources = {"musicbrainz", "itunes"};
  services_.ArchivePicture = "<html>not a picture</html>";
  ASSERT_TRUE(Run());
  EXPECT_EQ(warnings_, QStringList{QString::fromUtf8(kUnknownPictureTypeText)});
  EXPECT_EQ(saved_, folder_ + kPngFileName);
}

struct TAddressCase {
  const char* name;
  QByteArray artwork;  // "$" is the picture server's base address
  const char* warning;
};

class ItunesAddressTest : public CoverLookupTest, public ::testing::WithParamInterface<TAddressCase> {};

TEST_P(ItunesAddressTest, AnAddressFromTheAnswerIsCheckedBeforeItIsFetched) {
  settings_.Sources = {"itunes"};
  QByteArray artwork = GetParam().artwork;
  artwork.replace("$", services_.Pictures.BaseUrl().toLatin1());
  services_.ItunesOverride = THttpReply::Ok(
      "{\"results\":[{\"artistName\":\"Cher\",\"collectionName\":\"Believe\",\"artworkUrl100\":\"" + artwork + "\"}]}",
      "application/json");
  EXPECT_FALSE(Run());
  ASSERT_EQ(warnings_.size(), 2) << warnings_.join(" | ").toStdString();
  EXPECT_TRUE(warnings_[0].contains(GetParam().warning)) << warnings_[0].toStdString();
  EXPECT_EQ(warnings_[1], kNoUrl);
  EXPECT_FALSE(warnings_[0].contains("secret"));
  EXPECT_EQ(services_.Pictures.RequestCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ItunesAddressTest,
    ::testing::Values(TAddressCase{"File", "file:///etc/passwd/100x100bb.jpg", "only http and https"},
                      TAddressCase{"UserInformation", "http://user:secret@127.0.0.1:1/100x100bb.jpg",
                                   "user name or password"},
                      TAddressCase{"LineBreak", "$/a\\r\\nX: 1/100x100bb.jpg", "line break"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(CoverLookupTest, ListingNamesEveryCandidateAndDownloadsNothing) {
  settings_.ApiKey = kKey;
  const QByteArray lastFmAnswer = "<lfm status=\"ok\"><album><image size=\"extralarge\">" +
                                  lastFm_.BaseUrl().toLatin1() + "/covers/" + kKey + ".png</image></album></lfm>";
  lastFm_.SetHandler([lastFmAnswer](const THttpRequest&) { return THttpReply::Ok(lastFmAnswer); });
  TCoverLookup lookup(settings_, &Matcher, Events());
  const std::vector<TCoverCandidate> found = lookup.ListCandidates("Cher", "Believe");
  ASSERT_EQ(found.size(), 3u) << warnings_.join(" | ").toStdString();
  EXPECT_EQ(found[0].Source, "lastfm");
  // The answer echoed the key into the address: it is never shown.
  EXPECT_EQ(found[0].Address, lastFm_.BaseUrl() + "/covers/<api key>.png");
  EXPECT_EQ(found[1].Source, "musicbrainz");
  EXPECT_EQ(found[1].Address, services_.Pictures.BaseUrl() + "/archive/front-500.jpg");
  EXPECT_EQ(found[2].Source, "itunes");
  EXPECT_EQ(found[2].Address, services_.Pictures.BaseUrl() + "/itunes/believe/1200x1200bb.jpg");
  EXPECT_EQ(found[2].Width, 1200);
  EXPECT_EQ(found[2].Height, 1200);
  EXPECT_EQ(services_.Pictures.RequestCount(), 0);
  EXPECT_EQ(lastFm_.RequestCount(), 1);
}

TEST_F(CoverLookupTest, TheAddressOfferedForConfirmationNeverShowsTheKey) {
  settings_.ApiKey = kKey;
  settings_.Sources = {"lastfm"};
  const QByteArray answer = "<lfm status=\"ok\"><album><image size=\"extralarge\">" + lastFm_.BaseUrl().toLatin1() +
                            "/covers/" + kKey + ".png</image></album></lfm>";
  lastFm_.SetHandler([answer](const THttpRequest&) { return THttpReply::Ok(answer); });
  QString offered;
  TCoverLookupEvents events = Events();
  events.ConfirmDownload = [&offered](const TCoverCandidate& c) {
    offered = c.Address;
    return false;
  };
  TCoverLookup lookup(settings_, &Matcher, events);
  EXPECT_FALSE(lookup.DownloadCover("Cher", "Believe", folder_));
  EXPECT_EQ(offered, lastFm_.BaseUrl() + "/covers/<api key>.png");
}

TEST_F(CoverLookupTest, MusicBrainzAndTheArchiveAreAskedAtMostOncePerInterval) {
  // The pauses are measured where the requests arrive; the interval is short to keep the test fast.
  settings_.MusicBrainzIntervalMs = 150;
  settings_.Sources = {"musicbrainz"};
  ASSERT_TRUE(Run());
  const auto times = services_.MusicBrainzPairTimes();
  ASSERT_EQ(times.size(), 3u);  // the search and two releases
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]).count(), 150) << i;
  }
}

}  // namespace
}  // namespace jz
