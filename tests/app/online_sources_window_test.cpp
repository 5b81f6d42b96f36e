// "Cover im Internet suchen" on a fresh install: no key, no settings file,
// the keyless sources (loopback stand-ins) find the cover.
#include "gui_fixture.h"

#include "support/fake_cover_services.h"
#include "support/scoped_env.h"

#include <QFileInfo>
#include <QStatusBar>

#include <deque>
#include <memory>

namespace jz::test {
namespace {

class KeylessWindowSearchTest : public TWindowFixture {
 protected:
  void SetUp() override {
    envs_.push_back(std::make_unique<TScopedEnv>("HOME", home_.Path().toLocal8Bit()));
    envs_.push_back(std::make_unique<TScopedEnv>("XDG_CONFIG_HOME", home_.Path().toLocal8Bit()));
    envs_.push_back(std::make_unique<TScopedEnv>("JACKETIZER_LASTFM_API_KEY", ""));
    envs_.push_back(std::make_unique<TScopedEnv>("JACKETIZER_COVER_SOURCES", ""));
    for (const auto& [name, value] : services_.Environment()) {
      names_.push_back(name);
      envs_.push_back(std::make_unique<TScopedEnv>(names_.back().constData(), value));
    }
    for (int i = 0; i < 2; ++i) {
      dir_.Write(QStringLiteral("%1.mp3").arg(i), TaggedMp3("Cher", QStringLiteral("Song %1").arg(i), "Believe"));
    }
    services_.ArchivePicture = JpegBytes(120, 100);
  }

  TFakeCoverServices services_;
  TTempDir home_;
  std::deque<QByteArray> names_;  // TScopedEnv keeps a pointer to its name
  std::vector<std::unique_ptr<TScopedEnv>> envs_;
};

TEST_F(KeylessWindowSearchTest, FindsTheCoverAndNamesTheSourceInTheStatusBar) {
  Open({dir_.Path()});
  TPaintRecorder recorder(Find<QLabel>("StatusPanel"));
  const QString target = dir_.File(QStringLiteral("front (JacketizerDownload).jpg"));
  dialogs_.CoverAnswers = {target};
  Click("BtnDownloadCover");

  ASSERT_EQ(dialogs_.Kinds(), QStringList{"save-cover"}) << dialogs_.Texts("warning").join(u'|').toStdString();
  EXPECT_EQ(dialogs_.Calls[0].Request.FileName, QStringLiteral("front (JacketizerDownload).jpg"));
  const qsizetype asking = recorder.Painted.indexOf(QStringLiteral("Suche bei MusicBrainz ..."));
  const qsizetype found = recorder.Painted.indexOf(QStringLiteral("Cover gefunden. Download startet ..."));
  EXPECT_GE(asking, 0) << recorder.Painted.join(u'|').toStdString();
  EXPECT_GT(found, asking);
  EXPECT_TRUE(Find<QLabel>("StatusPanel")->text().isEmpty());
  EXPECT_EQ(TTempDir::Read(target), services_.ArchivePicture);
  EXPECT_EQ(form_->State().Candidates().last(), target);
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 120x100"));
}

TEST_F(KeylessWindowSearchTest, WhenNoSourceHasACoverOneWarning) {
  services_.MusicBrainzOverride = THttpReply::Ok("{\"releases\":[]}", "application/json");
  services_.ItunesOverride = THttpReply::Ok("{\"results\":[]}", "application/json");
  Open({dir_.Path()});
  Click("BtnDownloadCover");
  EXPECT_EQ(dialogs_.Texts("warning"), QStringList{QStringLiteral("Keine Cover-URL gefunden.")});
  EXPECT_EQ(Candidates()->count(), 0);
  EXPECT_TRUE(Find<QLabel>("StatusPanel")->text().isEmpty());
}

}  // namespace
}  // namespace jz::test
