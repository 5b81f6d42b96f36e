#include "online/online_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace jz {
namespace {

// Points HOME and XDG_CONFIG_HOME at a fresh folder and clears the
// settings' variables, restoring everything afterwards.
class OnlineSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {kEndpointEnv, kApiKeyEnv, kDeadlineEnv, kSourcesEnv, kMusicBrainzEndpointEnv,
                             kCoverArtArchiveEndpointEnv, kItunesEndpointEnv, kHomepageEnv, kMusicBrainzIntervalEnv,
                             "XDG_CONFIG_HOME", "HOME"}) {
      saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      qunsetenv(name);
    }
    ASSERT_TRUE(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    qputenv("HOME", config_.path().toLocal8Bit());
  }
  void TearDown() override {
    for (const auto& s : saved_) {
      if (s.set) {
        qputenv(s.name, s.value);
      } else {
        qunsetenv(s.name);
      }
    }
  }
  void WriteIni(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(config_.path() + "/jacketizer"));
    QFile f(config_.path() + "/jacketizer/jacketizer.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  struct TSaved {
    const char* name;
    QByteArray value;
    bool set;
  };
  std::vector<TSaved> saved_;
  QTemporaryDir config_;
};

TEST_F(OnlineSettingsTest, DefaultsAreHttpsWithoutKeyAndFixedTimeouts) {
  const TOnlineSettings s = LoadOnlineSettings();
  EXPECT_EQ(s.Endpoint, "https://ws.audioscrobbler.com");
  EXPECT_TRUE(s.ApiKey.isEmpty());
  EXPECT_EQ(s.DeadlineMs, 30000);
  EXPECT_EQ(s.ConnectTimeoutMs, 5000);
  EXPECT_EQ(s.ReadTimeoutMs, 5000);
  EXPECT_EQ(s.MaxAnswerBytes, 2 * 1024 * 1024);
  EXPECT_EQ(s.MaxPictureBytes, 20 * 1024 * 1024);
}

TEST_F(OnlineSettingsTest, ReadsTheFileAndTheEnvironmentWinsPerKey) {
  WriteIni("[lastfm]\nendpoint=http://127.0.0.1:8080/\napiKey=0123456789abcdef0123456789abcdef\n"
           "[http]\ndeadlineMs=1500\n");
  EXPECT_EQ(OnlineSettingsFilePath(), config_.path() + "/jacketizer/jacketizer.ini");
  TOnlineSettings s = LoadOnlineSettings();
  EXPECT_EQ(s.Endpoint, "http://127.0.0.1:8080");  // trailing delimiter dropped
  EXPECT_EQ(s.ApiKey, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(s.DeadlineMs, 1500);

  qputenv(kApiKeyEnv, "ffffffffffffffffffffffffffffffff");
  qputenv(kDeadlineEnv, "250");
  s = LoadOnlineSettings();
  EXPECT_EQ(s.Endpoint, "http://127.0.0.1:8080");
  EXPECT_EQ(s.ApiKey, "ffffffffffffffffffffffffffffffff");
  EXPECT_EQ(s.DeadlineMs, 250);
}

TEST_F(OnlineSettingsTest, UnusableDeadlineKeepsTheDefault) {
  for (const char* value : {"0", "-5", "abc", "99999999999", "3600001"}) {
    qputenv(kDeadlineEnv, value);
    EXPECT_EQ(LoadOnlineSettings().DeadlineMs, 30000) << value;
  }
  qputenv(kDeadlineEnv, "3600000");
  EXPECT_EQ(LoadOnlineSettings().DeadlineMs, 3600000);
}

TEST_F(OnlineSettingsTest, ReadingDoesNotCreateTheFile) {
  LoadOnlineSettings();
  EXPECT_FALSE(QFile::exists(config_.path() + "/jacketizer/jacketizer.ini"));
  EXPECT_FALSE(QFile::exists(config_.path() + "/jacketizer"));
}

TEST_F(OnlineSettingsTest, AFreshStateAsksTheKeylessSourcesAtTheirServices) {
  const TOnlineSettings s = LoadOnlineSettings();
  EXPECT_EQ(s.Sources, (QStringList{"lastfm", "musicbrainz", "itunes"}));
  EXPECT_EQ(s.MusicBrainzEndpoint, "https://musicbrainz.org/ws/2/");
  EXPECT_EQ(s.CoverArtArchiveEndpoint, "https://coverartarchive.org/");
  EXPECT_EQ(s.ItunesEndpoint, "https://itunes.apple.com/search");
  EXPECT_EQ(s.MusicBrainzIntervalMs, 1000);
  EXPECT_EQ(s.MaxRedirects, 5);
}

TEST_F(OnlineSettingsTest, SourcesAndEndpointsFromTheFileAndTheEnvironment) {
  WriteIni("[online]\nsources=itunes, MusicBrainz\nhomepage=https://a.example/me\n"
           "[musicbrainz]\nendpoint=http://127.0.0.1:1/ws/2\n[coverartarchive]\nendpoint=http://127.0.0.1:2//\n"
           "[itunes]\nendpoint=http://127.0.0.1:3/search\n");
  TOnlineSettings s = LoadOnlineSettings();
  EXPECT_EQ(s.Sources, (QStringList{"itunes", "musicbrainz"}));
  EXPECT_EQ(s.MusicBrainzEndpoint, "http://127.0.0.1:1/ws/2/");  // one trailing delimiter
  EXPECT_EQ(s.CoverArtArchiveEndpoint, "http://127.0.0.1:2/");
  EXPECT_EQ(s.ItunesEndpoint, "http://127.0.0.1:3/search");
  EXPECT_EQ(s.Homepage, "https://a.example/me");
  qputenv(kSourcesEnv, "lastfm");
  EXPECT_EQ(LoadOnlineSettings().Sources, QStringList{"lastfm"});
}

struct TSourcesCase {
  const char* text;
  QStringList sources;
};

class SourceListTest : public ::testing::TestWithParam<TSourcesCase> {};

TEST_P(SourceListTest, KnownNamesEachOnceInTheirOrder) {
  EXPECT_EQ(ParseSourceList(GetParam().text), GetParam().sources);
}

INSTANTIATE_TEST_SUITE_P(Lists, SourceListTest,
                         ::testing::Values(TSourcesCase{"lastfm,musicbrainz,itunes", {"lastfm", "musicbrainz", "itunes"}},
                                           TSourcesCase{" iTunes , lastfm ", {"itunes", "lastfm"}},
                                           TSourcesCase{"itunes,itunes,discogs", {"itunes"}},
                                           TSourcesCase{"discogs", {}}, TSourcesCase{"", {}}));

TEST_F(OnlineSettingsTest, AListWithoutAKnownSourceKeepsTheDefault) {
  qputenv(kSourcesEnv, "discogs,amazon");
  EXPECT_EQ(LoadOnlineSettings().Sources, (QStringList{"lastfm", "musicbrainz", "itunes"}));
}

TEST_F(OnlineSettingsTest, AShortIntervalOnlyForStandInsOnThisMachine) {
  qputenv(kMusicBrainzIntervalEnv, "0");
  EXPECT_EQ(LoadOnlineSettings().MusicBrainzIntervalMs, 1000);  // the real services
  qputenv(kMusicBrainzEndpointEnv, "http://127.0.0.1:1/ws/2/");
  EXPECT_EQ(LoadOnlineSettings().MusicBrainzIntervalMs, 1000);  // the archive is still the real one
  qputenv(kCoverArtArchiveEndpointEnv, "http://127.0.0.1:2/");
  EXPECT_EQ(LoadOnlineSettings().MusicBrainzIntervalMs, 0);
  qunsetenv(kMusicBrainzEndpointEnv);
  qunsetenv(kCoverArtArchiveEndpointEnv);
  qputenv(kMusicBrainzIntervalEnv, "2500");
  EXPECT_EQ(LoadOnlineSettings().MusicBrainzIntervalMs, 2500);  // longer is always taken
}

TEST(ApiKeyTest, OnlyThirtyTwoLowercaseHexCharacters) {
  EXPECT_TRUE(IsValidApiKey("0123456789abcdef0123456789abcdef"));
  for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                          "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg",
                          "0123456789abcdef 123456789abcdef", "0123456789abcdef0123456789abcd\r\n"}) {
    EXPECT_FALSE(IsValidApiKey(QString::fromLatin1(bad))) << bad;
  }
}

}  // namespace
}  // namespace jz
