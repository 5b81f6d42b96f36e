// The window finishes what an interrupted job left when it opens a folder,
// and says so in its status bar.
//
// The interrupted job is made here: a hard-linked file is rewritten in place
// under the journal while every pwrite fails (the write and its roll-back
// alike), so the job ends with its journal on the disk and the file old.

#include "gui_fixture.h"

#include "base/write_journal.h"
#include "support/interrupted_write.h"
#include "support/scoped_env.h"

#include <QStatusBar>

namespace jz::test {
namespace {

class RecoveryMessage : public TWindowFixture {};

TEST_F(RecoveryMessage, OpeningTheFolderFinishesTheInterruptedWriteAndSaysSoInTheStatusBar) {
  TTempDir state;
  TTempDir links;
  TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
  const QString path = dir_.Write("a.mp3", TID3Builder(3).Text("TIT2", "Title").Build() + Audio());
  TCoreError problem;
  ASSERT_NO_FATAL_FAILURE(LeaveInterruptedWrite(path, links.File("a.mp3"), "A title that needs more room", &problem));
  ASSERT_EQ(problem.Kind, TErrorKind::TagWriteLeftToRecovery) << problem.DebugString();
  bool journalLeft = false;
  for (const QString& name : dir_.Entries()) journalLeft = journalLeft || IsJournalFileName(name);
  ASSERT_TRUE(journalLeft);

  Open({dir_.Path()});
  EXPECT_EQ(form_->statusBar()->currentMessage(), "1 Datei nach einem unterbrochenen Schreibvorgang wiederhergestellt");
  EXPECT_EQ(Column(1), QStringList{"A title that needs more room"}) << "the list shows the finished file";
  EXPECT_EQ(dir_.Entries(), QStringList{"a.mp3"}) << "the journal is gone";
  EXPECT_EQ(TTempDir::Read(links.File("a.mp3")), TTempDir::Read(path));
}

}  // namespace
}  // namespace jz::test
