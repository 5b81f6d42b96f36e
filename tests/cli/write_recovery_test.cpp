// embed and strip first finish what an interrupted job left, one stderr line
// per file, before they write anything themselves.
//
// The interrupted job is made in this process: a hard-linked file is
// rewritten in place under the journal while every pwrite fails (the write
// and its roll-back alike), so the job ends with its journal on the disk and
// the file old.

#include "base/write_journal.h"
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/error_capture.h"
#include "support/failing_pwrite.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tags/id3v2_tag.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

TEST(Recovery, WritingCommandsFinishAnInterruptedWriteFirstAndNameTheFile) {
  for (const char* command : {"embed", "strip"}) {
    SCOPED_TRACE(command);
    test::TErrorCapture errors;
    TTempDir dir;
    TTempDir links;
    TTempDir state;
    test::TScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.Path()));
    const QString path = dir.Write("a.mp3", test::Mp3Bytes(TID3Builder(3).Text("TIT2", "Title").Build()));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(links.File("a.mp3")).constData()), 0);
    {
      TID3v2Tag tag;
      ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
      tag.SetTitle("A title that needs more room");
      const TResultCode code = test::WithPwriteFailing([&] { return tag.WriteToFile(path); });
      ASSERT_EQ(code, rc::WriteError);
    }
    ASSERT_EQ(dir.Entries().size(), 2) << "the file and the journal";

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", state.Path());
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    // strip finds no picture afterwards; embed has no cover: either way the
    // recovery comes first.
    p.start(JZ_CLI_PATH, {command, dir.Path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(err.count("recovered after an interrupted write"), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(path + ": recovered after an interrupted write")) << err.toStdString();
    TID3v2Tag reread;
    ASSERT_EQ(reread.ReadFromFile(path), rc::Success);
    EXPECT_EQ(reread.Title(), "A title that needs more room");
    EXPECT_EQ(TTempDir::Read(links.File("a.mp3")), TTempDir::Read(path));
    EXPECT_EQ(dir.Entries(), QStringList{"a.mp3"}) << "the journal is gone";
  }
}

}  // namespace
}  // namespace jz
