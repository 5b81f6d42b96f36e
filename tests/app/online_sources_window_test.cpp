// "Cover im Internet suchen" on a fresh install: no key, no settings file,
// the keyless sources (loopback stand-ins) find the cover.
#include "gui_fixture.h"

#include "app/job_runner.h"
#include "support/fake_cover_services.h"
#include "support/scoped_env.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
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

// The search runs on the worker with the other jobs' progress dialog: the
// window's timers fire meanwhile, a busy cursor shows, and Abbrechen aborts
// the request in progress (MusicBrainz never answers) instead of waiting for
// its time-out, asks no further source and warns about nothing.
TEST_F(KeylessWindowSearchTest, AbbrechenEndsASearchThatWaitsForAnAnswer) {
  services_.MusicBrainzOverride.NeverAnswer = true;
  Open({dir_.Path()});
  form_->Jobs().SetDialogDelay(0);
  int ticks = 0;
  bool busy = false;
  QString shown;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    ++ticks;
    QDialog* dialog = form_->Jobs().ProgressDialog();
    if (!dialog || !dialog->isVisible()) return;
    auto* step = dialog->findChild<QLabel*>(QStringLiteral("LblJobFile"));
    // Clicked once the request hangs: the server has it, and the dialog names the step.
    if (services_.MusicBrainz.RequestCount() == 0 || !step->text().startsWith(QStringLiteral("Suche bei"))) return;
    watcher.stop();
    busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    shown = dialog->findChild<QLabel*>(QStringLiteral("LblJobCount"))->text() + u'|' + step->text();
    MouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnCancelJob")));
  });
  watcher.start(1);
  QElapsedTimer clock;
  clock.start();
  Click("BtnDownloadCover");
  const qint64 elapsed = clock.elapsed();

  EXPECT_GE(ticks, 1) << "the window's timer fired during the search";
  EXPECT_TRUE(busy) << "a busy cursor while the search runs";
  EXPECT_EQ(shown, QStringLiteral("Bitte warten ...|Suche bei MusicBrainz ..."));
  // libcurl's progress callback comes about once a second; the read time-out is five.
  EXPECT_LT(elapsed, 4000) << "aborted, not timed out";
  EXPECT_EQ(services_.Itunes.RequestCount(), 0) << "no further request after Abbrechen";
  EXPECT_TRUE(dialogs_.Calls.empty()) << dialogs_.Kinds().join(u',').toStdString();
  EXPECT_FALSE(form_->Jobs().ProgressDialog()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Find<QLabel>("StatusPanel")->text().isEmpty());
  EXPECT_EQ(Candidates()->count(), 0);
  EXPECT_EQ(dir_.Entries().filter(QStringLiteral("Jacketizer")), QStringList());
}

// A failed request is warned in German with its source named, and the
// progress dialog steps aside while the box is up (it never covers it).
TEST_F(KeylessWindowSearchTest, AWarningIsGermanAndTheProgressDialogStepsAsideForIt) {
  services_.MusicBrainzOverride = THttpReply::Status(503, "Service Unavailable");
  services_.ItunesOverride = THttpReply::Ok("{\"results\":[]}", "application/json");
  Open({dir_.Path()});
  form_->Jobs().SetDialogDelay(0);
  std::vector<bool> dialogVisible;
  dialogs_.OnCall = [&](const TDialogCall& call) {
    QDialog* dialog = form_->Jobs().ProgressDialog();
    if (call.Kind == QLatin1String("warning")) dialogVisible.push_back(dialog && dialog->isVisible());
  };
  Click("BtnDownloadCover");
  EXPECT_EQ(dialogs_.Texts("warning"),
            (QStringList{QStringLiteral("MusicBrainz: HTTP-Status 503"), QStringLiteral("Keine Cover-URL gefunden.")}));
  EXPECT_EQ(dialogVisible, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace jz::test
