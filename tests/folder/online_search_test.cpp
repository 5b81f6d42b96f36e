/*
 * Runs RunOnlineSearch against a local HTTP server and compares the exact sequence of handler
 * calls it makes. The fixture's handlers append one line per call to events_, so a test checks
 * order and content with a single list comparison. A test first prepares the server's answers and,
 * where needed, changes settings_, handlers_ or rename_, since the search receives them as they
 * are at the call. The outcome, the number of requests and the files left in dir_ complete the
 * picture.
 */
#include "folder/online_search.h"

#include "cli/error_texts.h"
#include "online/cover_downloader.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace jz {
namespace {

using test::THttpReply;
using test::THttpRequest;
using test::THttpServer;
using test::TTempDir;

constexpr char kKey[] = "0123456789abcdef0123456789abcdef";

// Records every handler call as one line, in order.
class OnlineSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash is needed because the expected paths are formed as folder_ +
    // kJpegFileName, with nothing in between.
    folder_ = dir_.Path() + "/";
    settings_.Endpoint = server_.BaseUrl();
    settings_.ApiKey = kKey;
    // These cases follow last.fm's steps; the keyless sources have their own below.
    settings_.Sources = {"lastfm"};
    handlers_.ShowStatus = [this](const QString& t) { events_.append("status:" + t); };
    // Each warning as the CLI words it.
    handlers_.ShowWarning = [this](const TCoreError& w) { events_.append("warning:" + cli::EnglishError(w)); };
    handlers_.ShowInformation = [this](const QString& t) { events_.append("info:" + t); };
    // The proposed name is logged before rename_ replaces it, so the event shows what the search
    // suggested and not what was answered.
    handlers_.AskFileName = [this](quint8 type, QString& name) {
      events_.append(QStringLiteral("ask:%1:%2").arg(type).arg(name));
      if (rename_) name = *rename_;
    };
    handlers_.AddCoverCandidate = [this](const QString& path) { events_.append("add:" + path); };
    handlers_.UpdateCoverDimensions = [this] { events_.append("update"); };
  }

  // Plays both steps of a search: a request under /2.0/ gets XML whose image link points back to
  // this server, and any other request gets the picture. The ending of name steers the proposal:
  // "a.jpg" leads to type 1 and kJpegFileName, "a.png" to type 2 and kPngFileName, although the
  // reply says image/jpeg both times.
  void ServeCover(const QByteArray& name) {
    const QByteArray answer = "<lfm status=\"ok\"><album><image size=\"extralarge\">" +
                              server_.BaseUrl().toLatin1() + "/covers/" + name + "</image></album></lfm>";
    // The answer is captured by value because the handler is called after this method has
    // returned.
    server_.SetHandler([answer](const THttpRequest& r) {
      if (r.Target.startsWith("/2.0/")) return THttpReply::Ok(answer);
      return THttpReply::Ok("picture", "image/jpeg");
    });
  }

  THttpServer server_;
  TTempDir dir_;
  QString folder_;
  TOnlineSettings settings_;
  TOnlineSearchHandlers handlers_;
  QStringList events_;
  // Unset accepts the proposed name. A set but empty string is different: it overwrites the name
  // and so cancels the saving.
  std::optional<QString> rename_;
};

const QString kXml = QString::fromUtf8(kXmlLoadedText);
const QString kStart = QString::fromUtf8(kDownloadStartText);
const QString kSaving = QString::fromUtf8(kSavingCoverText);
const QString kNoUrl = QString::fromUtf8(kNoCoverUrlText);
const QString kNoAlbum = QString::fromUtf8(kNoRealAlbumText);
const QString kAtLastFm = QStringLiteral("Suche bei last.fm ...");

class NoAlbumTest : public OnlineSearchTest, public ::testing::WithParamInterface<TAlbumIdentity> {};

TEST_P(NoAlbumTest, RefusesWithTheInformationAndRequestsNothing) {
  ServeCover("a.jpg");
  const TOnlineSearchResult r = RunOnlineSearch(GetParam(), folder_, handlers_, settings_);
  EXPECT_EQ(r.Outcome, TOnlineSearchOutcome::NoAlbum);
  // A refusal also ends with the update and the empty status, as a search that ran does.
  EXPECT_EQ(events_, (QStringList{"info:" + kNoAlbum, "update", "status:"}));
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

// The first two cases are refused for the album name, whoever the artist is; the others lack the
// artist, the album or both.
INSTANTIATE_TEST_SUITE_P(Identities, NoAlbumTest,
                         ::testing::Values(TAlbumIdentity{"Various artists", "Unknown compilation"},
                                           TAlbumIdentity{"Cher", "Unknown compilation"},
                                           TAlbumIdentity{"", "Believe"}, TAlbumIdentity{"Cher", ""},
                                           TAlbumIdentity{"", ""}));

TEST_F(OnlineSearchTest, TheCheckComparesExactly) {
  // The lower-case "u" is enough to make this an ordinary album name.
  EXPECT_TRUE(IsSearchableAlbum({"Cher", "unknown compilation"}));
  EXPECT_TRUE(IsSearchableAlbum({"Various artists", "Believe"}));
  EXPECT_FALSE(IsSearchableAlbum({"Cher", "Unknown compilation"}));
}

TEST_F(OnlineSearchTest, ASuccessfulSearchReportsInOrderAndAddsTheCandidate) {
  ServeCover("a.jpg");
  const TOnlineSearchResult r = RunOnlineSearch({"Cher", "Believe"}, folder_, handlers_, settings_);
  const QString saved = folder_ + kJpegFileName;
  EXPECT_EQ(r.Outcome, TOnlineSearchOutcome::Saved);
  EXPECT_EQ(r.SavedFileName, saved);
  // The status is cleared once at the very end, not between the steps, and the candidate is added
  // before the dimensions are updated.
  EXPECT_EQ(events_, (QStringList{"status:" + kAtLastFm, "status:" + kXml, "status:" + kStart, "status:" + kSaving,
                                  "ask:1:" + saved, "add:" + saved, "update", "status:"}));
  EXPECT_EQ(TTempDir::Read(saved), "picture");
  // The identity is passed as it is; the downloader lower-cases it.
  EXPECT_TRUE(server_.Requests().at(0).Target.endsWith("&artist=%63%68%65%72&album=%62%65%6C%69%65%76%65"));
}

TEST_F(OnlineSearchTest, EveryWarningIsFollowedByAnEmptyStatus) {
  server_.SetHandler([](const THttpRequest&) { return THttpReply::Status(503, "Service Unavailable"); });
  const TOnlineSearchResult r = RunOnlineSearch({"Cher", "Believe"}, folder_, handlers_, settings_);
  EXPECT_EQ(r.Outcome, TOnlineSearchOutcome::NotSaved);
  // The failed request does not end the search: it goes on to the XML step, finds no cover address
  // there and warns a second time. Each warning brings its own empty status, and the closing one
  // still follows the update.
  EXPECT_EQ(events_, (QStringList{"status:" + kAtLastFm, "warning:HTTP/1.1 503 Service Unavailable", "status:",
                                  "status:" + kXml, "warning:" + kNoUrl, "status:", "update", "status:"}));
}

TEST_F(OnlineSearchTest, CancellingTheNameWritesNothingAndSaysNothing) {
  ServeCover("a.png");
  // This sets the optional to a null string, which the AskFileName handler hands back as the name.
  rename_ = QString();
  const TOnlineSearchResult r = RunOnlineSearch({"Cher", "Believe"}, folder_, handlers_, settings_);
  EXPECT_EQ(r.Outcome, TOnlineSearchOutcome::NotSaved);
  EXPECT_EQ(events_, (QStringList{"status:" + kAtLastFm, "status:" + kXml, "status:" + kStart, "status:" + kSaving,
                                  "ask:2:" + folder_ + kPngFileName, "update", "status:"}));
  EXPECT_TRUE(dir_.Entries().isEmpty());
}

TEST_F(OnlineSearchTest, WithoutAKeyOneWarningAndNoRequest) {
  // The server could deliver a cover here, so zero requests show that the missing key alone stops
  // the search, even before the first status.
  settings_.ApiKey.clear();
  ServeCover("a.jpg");
  RunOnlineSearch({"Cher", "Believe"}, folder_, handlers_, settings_);
  EXPECT_EQ(events_, (QStringList{"warning:" + cli::EnglishError(TCoreError(TErrorKind::MissingApiKey)), "status:", "update",
                                  "status:"}));
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(OnlineSearchTest, AnErrorOfTheCandidateStillClearsTheStatus) {
  ServeCover("a.jpg");
  // Throws after the file has been written, from the last step before the update.
  handlers_.AddCoverCandidate = [this](const QString&) {
    events_.append("add");
    throw std::runtime_error("not a picture");
  };
  EXPECT_THROW(RunOnlineSearch({"Cher", "Believe"}, folder_, handlers_, settings_), std::runtime_error);
  // The exception skips "update" but not the empty status, so a caller that catches it is not left
  // with an old message. The saved file stays.
  EXPECT_EQ(events_.mid(events_.size() - 2), (QStringList{"add", "status:"}));
  EXPECT_TRUE(QFile::exists(folder_ + kJpegFileName));
}

TEST_F(OnlineSearchTest, RunsWithoutAnyHandler) {
  ServeCover("a.jpg");
  // With no AskFileName to change it, the proposed name is used as it is.
  const TOnlineSearchResult r = RunOnlineSearch({"Cher", "Believe"}, folder_, {}, settings_);
  EXPECT_EQ(r.Outcome, TOnlineSearchOutcome::Saved);
  EXPECT_EQ(r.SavedFileName, folder_ + kJpegFileName);
}

TEST_F(OnlineSearchTest, AnEmptyFileListIsNoAlbum) {
  // Without records there is no artist or album to search for, so this ends like the refused
  // identities above.
  const TOnlineSearchResult r = RunOnlineSearch(TAudioFileList{}, folder_, handlers_);
  EXPECT_EQ(r.Outcome, TOnlineSearchOutcome::NoAlbum);
  EXPECT_EQ(events_.first(), "info:" + kNoAlbum);
  EXPECT_EQ(server_.RequestCount(), 0);
}

}  // namespace
}  // namespace jz
