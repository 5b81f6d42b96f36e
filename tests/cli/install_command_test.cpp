/*
 * Runs the command-line program as a child process and checks how `install` and `uninstall` write
 * and remove the two desktop entry files below XDG_DATA_HOME. Tests that inspect the data folder
 * give it to the child through TestEnvironment, then compare exit status, output and the files
 * found there. The program named by --program lives in a second temporary folder, so a data folder
 * that must stay empty is not filled by the test's own setup. Consent is tested three ways: given
 * by --yes, impossible without a terminal, and typed at a terminal prompt.
 */
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>


namespace jz {
namespace {

using test::TTempDir;

// The home and the data folder both lie in the test's folder, so that nothing
// can reach the real home.
QProcessEnvironment TestEnvironment(const QString& dataHome) {
  // Starts from the caller's environment so that other variables the child may need stay set;
  // insert replaces a value that is already there.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), dataHome + QStringLiteral("/home"));
  // The data home is the test folder itself, not a sub-folder, which is why the tests look for
  // applications/ and kio/ directly below it.
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataHome + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_STATE_HOME"), dataHome + QStringLiteral("/state"));
  return env;
}

using TRun = test::TCliRun;

TRun RunCli(const QStringList& args, const QString& dataHome) {
  return test::RunCli(QStringLiteral(JZ_CLI_PATH), args, TestEnvironment(dataHome));
}

// The execute permission matters: install refuses a plain file with exit status 1, as the failure
// cases below show.
QString MakeProgram(const TTempDir& dir, const QString& name) {
  const QString path = dir.Write(name, "#!/bin/sh\n");
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

TEST(InstallCommandTest, InstallAndUninstallManageTheTwoEntryFiles) {
  TTempDir data;
  TTempDir bin;
  // The space in the name makes the quotes around the Exec path necessary, so this also covers
  // quoting.
  const QString program = MakeProgram(bin, QStringLiteral("my jacketizer"));
  const QString app = data.File(QStringLiteral("applications/jacketize.desktop"));
  const QString kde = data.File(QStringLiteral("kio/servicemenus/jacketize.desktop"));

  const TRun install =
      RunCli({QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("--program"), program}, data.Path());
  ASSERT_EQ(install.Exit, 0) << install.Err.toStdString();
  // The whole of stdout is compared: the two paths, application entry first, one per line and
  // nothing else.
  EXPECT_EQ(QString::fromUtf8(install.Out), app + u'\n' + kde + u'\n');
  const QString text = QString::fromUtf8(TTempDir::Read(app));
  // The leading newline ties the match to the start of a line, and %f must stand outside the
  // quotes as an argument of its own.
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + program + QStringLiteral("\" %f\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nName=Im Jacketizer öffnen\n")));
  EXPECT_TRUE(QFileInfo(kde).isExecutable());

  const TRun uninstall = RunCli({QStringLiteral("uninstall")}, data.Path());
  EXPECT_EQ(uninstall.Exit, 0) << uninstall.Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(app));
  EXPECT_FALSE(QFileInfo::exists(kde));

  // Removing what is already gone counts as success: the status stays 0 and stderr carries a note.
  const TRun again = RunCli({QStringLiteral("uninstall")}, data.Path());
  EXPECT_EQ(again.Exit, 0);
  EXPECT_TRUE(again.Err.contains(QStringLiteral("no context-menu entry"))) << again.Err.toStdString();
}

TEST(InstallCommandTest, RelativeProgramPathIsStoredAbsolute) {
  TTempDir data;
  TTempDir bin;
  MakeProgram(bin, QStringLiteral("jacketizer"));
  // QProcess is used directly because the relative name has to be resolved against a working
  // directory, which the RunCli helper above does not take.
  QProcess p;
  p.setProcessEnvironment(TestEnvironment(data.Path()));
  p.setWorkingDirectory(bin.Path());
  p.start(QStringLiteral(JZ_CLI_PATH), {QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("--program"),
                                        QStringLiteral("jacketizer")});
  // False if the child fails to start or runs longer than 30 seconds, so the exit code is read
  // only after a real finish.
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QString text = QString::fromUtf8(TTempDir::Read(data.File(QStringLiteral("applications/jacketize.desktop"))));
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + QFileInfo(bin.File("jacketizer")).absoluteFilePath() +
                            QStringLiteral("\" %f\n")))
      << text.toStdString();
}

TEST(InstallCommandTest, FailuresAndUsageErrorsWriteNothing) {
  struct TCase {
    QStringList Args;
    int Exit;
  };
  TTempDir bin;
  const QString notExecutable = bin.Write(QStringLiteral("plain"), "x");
  // Status 1 stands for a well-formed command whose program is missing or not executable, status 2
  // for a wrong command line: an extra argument, an unknown option or --program without its value.
  const TCase cases[] = {
      {{QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("--program"),
        bin.File(QStringLiteral("missing"))},
       1},
      {{QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("--program"), notExecutable}, 1},
      {{QStringLiteral("install"), QStringLiteral("--yes"), QStringLiteral("extra")}, 2},
      {{QStringLiteral("install"), QStringLiteral("--bogus")}, 2},
      {{QStringLiteral("install"), QStringLiteral("--program")}, 2},
      {{QStringLiteral("uninstall"), QStringLiteral("extra")}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(u' ').toStdString());
    // A fresh folder for each case, so that files left by one cannot make the next one fail.
    TTempDir data;
    const TRun run = RunCli(c.Args, data.Path());
    EXPECT_EQ(run.Exit, c.Exit) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.isEmpty());
    EXPECT_TRUE(data.Entries().isEmpty());
  }
}

// Without --yes, install says what it would write and asks; an input that is
// no terminal is not asked and nothing is written.
TEST(InstallCommandTest, WithoutYesOnANonTerminalInputNothingIsWritten) {
  TTempDir data;
  TTempDir bin;
  const QString program = MakeProgram(bin, QStringLiteral("jacketizer"));
  const TRun run = RunCli({QStringLiteral("install"), QStringLiteral("--program"), program}, data.Path());
  EXPECT_EQ(run.Exit, 1);
  // The refusal still has to name the file it would have written and the option that allows it,
  // both on stderr, since stdout must stay empty.
  EXPECT_TRUE(run.Err.contains(data.File(QStringLiteral("applications/jacketize.desktop")))) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("--yes"))) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.isEmpty());
  EXPECT_TRUE(data.Entries().isEmpty());
}

// On a terminal the answer decides.
TEST(InstallCommandTest, OnATerminalTheAnswerDecides) {
  struct TCase {
    const char* Answer;
    int Exit;
    bool Written;
  } cases[] = {{"y\n", 0, true}, {"yes\n", 0, true}, {"n\n", 1, false}, {"\n", 1, false}, {"", 1, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    TTempDir data;
    TTempDir bin;
    const QString program = MakeProgram(bin, QStringLiteral("jacketizer"));
    const test::TTerminalRun run = test::RunOnTerminal(QStringLiteral(JZ_CLI_PATH),
                                                       {QStringLiteral("install"), QStringLiteral("--program"), program},
                                                       TestEnvironment(data.Path()), "[y/N]", c.Answer);
    EXPECT_EQ(run.Exit, c.Exit) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("[y/N]")) << run.Output.toStdString();
    // The program's path has to appear on the terminal whatever the answer, so the user can see
    // what the entry would start.
    EXPECT_TRUE(run.Output.contains(program.toUtf8())) << run.Output.toStdString();
    EXPECT_EQ(QFileInfo::exists(data.File(QStringLiteral("applications/jacketize.desktop"))), c.Written);
  }
}

}  // namespace
}  // namespace jz
