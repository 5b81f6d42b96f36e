// The subcommands run in-process through jz_cli, with their output captured,
// give what the program gives.

#include "cli/cli_fixtures.h"
#include "cli/commands.h"
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace jz {
namespace {

using test::TID3Builder;
using test::RunInProcess;
using test::TTempDir;

// The album is the same for each song, whatever the artist, and there is no track frame, so title
// and artist are what tells the rows apart.
QByteArray Song(const QString& artist, const QString& title) {
  return test::Mp3Bytes(TID3Builder(3).Text("TPE1", artist).Text("TIT2", title).Text("TALB", "Gold").Build());
}

// Holds two small albums and a private home. env_ is declared after home_, so its entries are
// destroyed before the folder they point to.
class CliInProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variables are changed in the test process itself, because a command run in-process reads
    // that environment and has no separate one to be given.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      env_.push_back(std::make_unique<test::TScopedEnv>(name, home_.Path().toUtf8()));
    }
    // The second song is written first, so a listing that follows the order of creation would not
    // pass for one sorted by name.
    album_.Write("02 Two.mp3", Song("Nova", "Two"));
    album_.Write("01 One.mp3", Song("Nova", "One"));
    // Lies beside the songs to show that it does not become a row: the list test expects two rows.
    album_.Write("front.jpg", "not a picture");
    other_.Write("01.mp3", Song("Orbit", "Three"));
  }

  // The same arguments in-process and as the program: the same exit status
  // and the same bytes on stdout and stderr.
  test::TCliRun ExpectSameAsProgram(const QStringList& args) {
    // Adds the command line to each failure message, since the comparisons below are shared by
    // many calls.
    SCOPED_TRACE(args.join(' ').toStdString());
    // Both runs work on the same folders one after the other, so the arguments must be repeatable:
    // a command that changes files would hand the second run a different start.
    const test::TCliRun inProcess = RunInProcess(args);
    const test::TCliRun program = test::RunCli(JZ_CLI_PATH, args);
    EXPECT_EQ(inProcess.Exit, program.Exit);
    EXPECT_EQ(inProcess.Out, program.Out);
    EXPECT_EQ(inProcess.Err, program.Err);
    // One result is enough for the caller, because the comparisons above have already reported a
    // difference between the two.
    return inProcess;
  }

  TTempDir home_;
  std::vector<std::unique_ptr<test::TScopedEnv>> env_;
  TTempDir album_;
  TTempDir other_;
};

// Pins the list and the lookup by name to each other. A new command has to be added to the
// expected names, at its place in the alphabet.
TEST_F(CliInProcessTest, EveryCommandIsListedOnceByName) {
  QStringList names;
  for (const auto& command : cli::AllCommands()) {
    names.append(QString::fromLatin1(command->Name()));
    const auto found = cli::FindCommand(names.last());
    ASSERT_NE(found, nullptr) << names.last().toStdString();
    EXPECT_STREQ(found->Name(), command->Name());
  }
  EXPECT_EQ(names, (QStringList{"embed", "fetch", "info", "install", "list", "pictures", "playlist", "strip",
                                "uninstall"}));
  // help is accepted as the first word of a command line but is no command in the list, so the
  // lookup gives null for it, as for an empty name.
  EXPECT_EQ(cli::FindCommand("help"), nullptr);
  EXPECT_EQ(cli::FindCommand(""), nullptr);
}

TEST_F(CliInProcessTest, ToolHelpAndVersion) {
  const auto help = ExpectSameAsProgram({"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_TRUE(help.Out.startsWith("usage: jacketizer-cli COMMAND")) << help.Out.toStdString();
  for (const auto& command : cli::AllCommands()) {
    // Searches for the name at the start of an indented line and with a space behind it, as in "\n
    // list ", so that a mention in running text does not count.
    EXPECT_TRUE(help.Out.contains("\n  " + QByteArray(command->Name()) + ' ')) << command->Name();
  }
  EXPECT_TRUE(help.Err.isEmpty());
  const auto version = ExpectSameAsProgram({"--version"});
  EXPECT_TRUE(version.Out.startsWith("jacketizer-cli ")) << version.Out.toStdString();
  // Without arguments the usage text is an error: status 2 and standard error, where --help gives
  // status 0 and standard output.
  const auto none = ExpectSameAsProgram({});
  EXPECT_EQ(none.Exit, 2);
  EXPECT_TRUE(none.Out.isEmpty());
  EXPECT_TRUE(none.Err.startsWith("usage: jacketizer-cli COMMAND")) << none.Err.toStdString();
}

TEST_F(CliInProcessTest, HelpOfEveryCommand) {
  for (const auto& command : cli::AllCommands()) {
    const auto help = ExpectSameAsProgram({"help", QString::fromLatin1(command->Name())});
    EXPECT_EQ(help.Exit, 0);
    // Compares with the text of the command object itself, so changed help needs no change here.
    EXPECT_EQ(help.Out, command->Help().toUtf8());
    EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();
  }
}

// The message names the offending word first, and for an option of a command the usage of that
// command follows.
TEST_F(CliInProcessTest, UsageErrorsOnStderr) {
  const auto bogus = ExpectSameAsProgram({"embed", "--bogus", album_.Path()});
  EXPECT_EQ(bogus.Exit, 2);
  EXPECT_TRUE(bogus.Out.isEmpty());
  EXPECT_TRUE(bogus.Err.startsWith("jacketizer-cli embed: unknown option '--bogus'\nusage: jacketizer-cli embed"))
      << bogus.Err.toStdString();
  const auto unknown = ExpectSameAsProgram({"nonsense"});
  EXPECT_EQ(unknown.Exit, 2);
  EXPECT_TRUE(unknown.Err.startsWith("jacketizer-cli: unknown command 'nonsense'\n")) << unknown.Err.toStdString();
  const auto info = ExpectSameAsProgram({"info", "--xml", album_.File("01 One.mp3")});
  EXPECT_EQ(info.Exit, 2);
  EXPECT_TRUE(info.Err.contains("unknown option '--xml'")) << info.Err.toStdString();
  // The home and XDG variables point at this folder, so a visible entry here would mean that one
  // of the failed runs had stored something.
  EXPECT_TRUE(QDir(home_.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(CliInProcessTest, ListOfAFolder) {
  const auto run = ExpectSameAsProgram({"list", "--json", album_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonObject root = run.Json().object();
  // The folder is reported with a slash at its end, although it was passed without one.
  EXPECT_EQ(root["folder"].toString(), album_.Path() + "/");
  const QJsonArray rows = root["rows"].toArray();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["title"].toString(), "One");
  EXPECT_EQ(rows[1].toObject()["title"].toString(), "Two");
  // The songs carry no album artist of their own; the name comes from the artist they share.
  EXPECT_EQ(root["albumArtist"].toString(), "Nova");
  ExpectSameAsProgram({"list", album_.Path()});
}

// Folders worked on by worker threads reach the caller's capture in folder
// order.
TEST_F(CliInProcessTest, SeveralFoldersInParallel) {
  // The folders are passed with other_ first, so the expected order is that of the command line,
  // whichever worker finishes first.
  const auto run = ExpectSameAsProgram({"list", "--json", "-j", "2", other_.Path(), album_.Path()});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QList<QByteArray> lines = run.Out.trimmed().split('\n');
  // With several folders each document takes one line, so the output can be split at line ends and
  // parsed piece by piece.
  ASSERT_EQ(lines.size(), 2) << run.Out.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object()["folder"].toString(), other_.Path() + "/");
  EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()["folder"].toString(), album_.Path() + "/");
  // The next command line of the same process prints one document again.
  const auto single = ExpectSameAsProgram({"list", "--json", album_.Path()});
  EXPECT_TRUE(single.Json().isObject()) << single.Out.toStdString();
  // More than one line break shows the indented form used for a single folder. A line mode left
  // over from the run before would give one line.
  EXPECT_GT(single.Out.count('\n'), 1) << single.Out.toStdString();
}

// The commands with their own argument handling write through the same place.
TEST_F(CliInProcessTest, InfoAndPicturesAreCaptured) {
  const auto info = ExpectSameAsProgram({"info", "--json", album_.File("01 One.mp3")});
  EXPECT_EQ(info.Exit, 0) << info.Err.toStdString();
  // info prints an array even for one file, so a reader needs no special case.
  EXPECT_EQ(info.Json().array().size(), 1);
  const auto pictures = ExpectSameAsProgram({"pictures", album_.File("01 One.mp3")});
  // The songs have no picture frame, and that alone is no failure; a missing file below gives
  // status 1.
  EXPECT_EQ(pictures.Exit, 0) << pictures.Err.toStdString();
  const auto missing = ExpectSameAsProgram({"pictures", album_.File("missing.mp3")});
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_TRUE(missing.Err.startsWith("jacketizer-cli pictures: ")) << missing.Err.toStdString();
}

}  // namespace
}  // namespace jz
