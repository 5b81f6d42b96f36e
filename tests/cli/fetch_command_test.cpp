#include "support/audio_fixture.h"
#include "support/http_server.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::THttpReply;
using test::THttpRequest;
using test::THttpServer;
using test::TTempDir;

constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
const QByteArray kPicture("\x89PNG\r\n\x1A\n fake png", 17);

struct TRun {
  int Exit = -1;
  QString Out;
  QString Err;
};

// jacketizer-cli fetch against a loopback server, with an empty settings folder.
class FetchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) {
      music_.Write(QStringLiteral("%1.mp3").arg(i),
                   test::Mp3Bytes(test::TID3Builder(3)
                                      .Text("TPE1", "Cher")
                                      .Text("TALB", "Believe")
                                      .Text("TIT2", QStringLiteral("Song %1").arg(i))
                                      .Build()));
    }
    const QByteArray answer = "<lfm status=\"ok\"><album><image size=\"large\">x</image><image size=\"extralarge\">" +
                              server_.BaseUrl().toLatin1() + "/covers/big.png</image></album></lfm>";
    server_.SetHandler([answer](const THttpRequest& r) {
      if (r.Target.startsWith("/2.0/")) return THttpReply::Ok(answer);
      if (r.Target == "/covers/big.png") return THttpReply::Ok(kPicture, "image/png");
      return THttpReply::Status(404, "Not Found");
    });
  }

  TRun Fetch(const QStringList& args, const QString& key = kKey) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config_.Path());
    env.insert("JACKETIZER_LASTFM_ENDPOINT", server_.BaseUrl());
    env.insert("JACKETIZER_LASTFM_API_KEY", key);
    env.insert("JACKETIZER_HTTP_DEADLINE_MS", "5000");
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(JZ_CLI_PATH), QStringList{"fetch"} + args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
  }

  QString Saved() const { return music_.File("front (JacketizerDownload).png"); }

  THttpServer server_;
  TTempDir music_;
  TTempDir config_;
};

TEST_F(FetchCommandTest, WritesTheCoverAndReportsInOrder) {
  const TRun run = Fetch({music_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, Saved() + "\n");
  EXPECT_EQ(run.Err, "XML-Daten geladen ...\nCover gefunden. Download startet ...\nCover geladen. Speichere ...\n");
  EXPECT_EQ(TTempDir::Read(Saved()), kPicture);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Target,
            QByteArray("/2.0/?method=album.getinfo&api_key=") + kKey + "&artist=%63%68%65%72&album=%62%65%6C%69%65%76%65");
  EXPECT_EQ(requests[1].Target, "/covers/big.png");
}

TEST_F(FetchCommandTest, AnExistingFileIsKeptWithoutATerminalAndReplacedWithYes) {
  music_.Write("front (JacketizerDownload).png", "old");
  const TRun kept = Fetch({music_.Path()});
  EXPECT_EQ(kept.Exit, 1);
  EXPECT_TRUE(kept.Err.contains("not replaced: " + Saved())) << kept.Err.toStdString();
  EXPECT_TRUE(kept.Out.isEmpty());
  EXPECT_EQ(TTempDir::Read(Saved()), "old");

  const TRun replaced = Fetch({"--yes", music_.Path()});
  ASSERT_EQ(replaced.Exit, 0) << replaced.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(Saved()), kPicture);
}

TEST_F(FetchCommandTest, OutputChoosesAnotherPlace) {
  TTempDir other;
  const QString target = other.File("cover.png");
  const TRun run = Fetch({music_.Path(), "--output", target});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, target + "\n");
  EXPECT_EQ(TTempDir::Read(target), kPicture);
  EXPECT_FALSE(QFile::exists(Saved()));

  const TRun intoFolder = Fetch({music_.Path(), "--output", other.Path()});
  ASSERT_EQ(intoFolder.Exit, 0) << intoFolder.Err.toStdString();
  EXPECT_EQ(TTempDir::Read(other.File("front (JacketizerDownload).png")), kPicture);
}

TEST_F(FetchCommandTest, NoRealAlbumIsRefusedWithoutARequest) {
  TTempDir empty;
  const TRun run = Fetch({empty.Path()});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "Sorry, aber das sieht nicht nach einem richtigem Album aus...\n");
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(FetchCommandTest, FailuresArePrintedAsWarningsInOrder) {
  server_.SetHandler([](const THttpRequest&) { return THttpReply::Status(404, "Not Found"); });
  const TRun run = Fetch({music_.Path()});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err,
            "warning: HTTP/1.1 404 Not Found\nXML-Daten geladen ...\nCover gefunden. Download startet ...\n"
            "warning: Keine Cover-URL gefunden.\n");
  EXPECT_TRUE(music_.Entries().filter(".png").isEmpty());
}

TEST_F(FetchCommandTest, WithoutAKeyOneWarningAndNoRequest) {
  const TRun run = Fetch({music_.Path()}, "");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err.count("warning: "), 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("JACKETIZER_LASTFM_API_KEY"));
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(FetchCommandTest, UsageErrors) {
  EXPECT_EQ(Fetch({}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), "--bogus"}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), "--output"}).Exit, 2);
  EXPECT_EQ(Fetch({music_.Path(), music_.Path()}).Exit, 2);
  const TRun missing = Fetch({music_.File("nope")});
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_EQ(server_.RequestCount(), 0);
}

}  // namespace
}  // namespace jz
