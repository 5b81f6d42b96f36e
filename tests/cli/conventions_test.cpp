// What every subcommand shares: help, version, option shapes, usage errors,
// and English texts.

#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::TID3Builder;
using test::TTempDir;

// Runs the program at JZ_CLI_PATH with the given arguments; the tests judge it by its exit status
// and its two output streams.
test::TCliRun Cli(const QStringList& args) { return test::RunCli(JZ_CLI_PATH, args); }

// The help and usage tests loop over this list, so a new subcommand is covered there once its name
// is added.
const QStringList kCommands{"embed", "fetch", "info", "install", "list", "pictures", "playlist", "strip", "uninstall"};

TEST(CliConventions, HelpOfEveryCommandOnStdout) {
  // The last form has an ordinary argument before --help: the request for help must win over the
  // command's own work and still exit with 0.
  for (const QString& command : kCommands) {
    for (const QStringList& args : {QStringList{command, "-h"}, QStringList{command, "--help"},
                                    QStringList{"help", command}, QStringList{command, "x", "--help"}}) {
      SCOPED_TRACE(args.join(' ').toStdString());
      const auto run = Cli(args);
      EXPECT_EQ(run.Exit, 0);
      EXPECT_TRUE(run.Out.startsWith("usage: jacketizer-cli " + command.toUtf8())) << run.Out.toStdString();
      EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    }
  }
}

TEST(CliConventions, ToolHelpVersionAndUsage) {
  // Usage that was asked for goes to stdout with exit 0. Usage shown because of a mistake, which
  // includes an empty command line, goes to stderr with exit 2.
  struct TCase {
    QStringList Args;
    int Exit;
    bool UsageOnStdout;
  } cases[] = {
      {{"--help"}, 0, true}, {{"-h"}, 0, true},        {{"help"}, 0, true},
      {{}, 2, false},        {{"nonsense"}, 2, false}, {{"help", "nonsense"}, 2, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const auto run = Cli(c.Args);
    EXPECT_EQ(run.Exit, c.Exit);
    const QString usage = c.UsageOnStdout ? QString::fromUtf8(run.Out) : run.Err;
    EXPECT_TRUE(usage.contains("usage: jacketizer-cli COMMAND")) << usage.toStdString();
    // The two blanks tie the match to an indented entry of the command list; without them
    // "install" would be found inside "uninstall".
    for (const QString& command : kCommands) EXPECT_TRUE(usage.contains("  " + command)) << command.toStdString();
  }
  const auto version = Cli({"--version"});
  EXPECT_EQ(version.Exit, 0);
  EXPECT_TRUE(QRegularExpression("^jacketizer-cli [0-9]+\\.[0-9]+").match(QString::fromUtf8(version.Out)).hasMatch())
      << version.Out.toStdString();
}

QString ReadSource(const char* path) {
  return QString::fromUtf8(TTempDir::Read(QStringLiteral(JZ_SOURCE_DIR "/") + QString::fromLatin1(path)));
}

// Every long option that a command's help shows is described in docs/cli.md
// and the manual page and offered by the bash and zsh completions.
TEST(CliConventions, ManualPageDocsAndCompletionKnowEveryOption) {
  // The manual page's source writes a hyphen as "\-", so "\-\-json" has to become "--json" before
  // options can be looked up as plain text.
  const QString manual = ReadSource("docs/jacketizer-cli.1").replace("\\-", "-");
  const QString docs = ReadSource("docs/cli.md");
  const QString completion = ReadSource("scripts/jacketizer-cli.bash");
  const QString zsh = ReadSource("scripts/jacketizer-cli.zsh");
  ASSERT_FALSE(manual.isEmpty());
  ASSERT_FALSE(completion.isEmpty());
  ASSERT_FALSE(zsh.isEmpty());
  for (const char* command : {"embed", "strip", "list", "playlist", "install", "fetch", "info", "pictures"}) {
    const auto help = Cli({"help", command});
    ASSERT_EQ(help.Exit, 0);
    // The help text is the reference here: "--size=N" would yield "--size", while short options
    // such as "-h" do not match. An option repeated in the help is simply checked again.
    const auto options = QRegularExpression("--[a-z][a-z-]+").globalMatch(QString::fromUtf8(help.Out));
    QStringList seen;
    for (auto it = options; it.hasNext();) seen.append(it.next().captured());
    ASSERT_FALSE(seen.isEmpty()) << command;
    for (const QString& option : seen) {
      SCOPED_TRACE(std::string(command) + " " + option.toStdString());
      EXPECT_TRUE(manual.contains(option));
      // Only docs/cli.md may leave out --help; the manual page and both completions have to name
      // it.
      EXPECT_TRUE(docs.contains(option) || option == u"--help");
      EXPECT_TRUE(completion.contains(option));
      // The zsh specs name an option as "--name[", "--name=[" or "{-x,--name}".
      EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(option) + "[=\\[}]").match(zsh).hasMatch());
    }
    EXPECT_TRUE(manual.contains(QString(command))) << command;
    // This relies on the layout of the zsh script, where each command is a case branch indented by
    // eight blanks. Indenting the script differently breaks the test.
    EXPECT_TRUE(zsh.contains("\n        " + QString(command) + ")")) << command;
  }
}

// Points the home and XDG variables at an empty folder, so that the user's own settings play no
// part, and sets up an album with one tagged song. env_ is declared after home_ and is therefore
// destroyed before it, while the folder still exists.
class CliOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      env_.push_back(std::make_unique<test::TScopedEnv>(name, home_.Path().toUtf8()));
    }
    song_ = test::Mp3Bytes(TID3Builder(3).Text("TIT2", "x").Build());
    dir_.Write("01.mp3", song_);
    // The name makes this the cover candidate, but the bytes are no picture, so embedding into
    // this folder fails. MessagesAreEnglish relies on that.
    dir_.Write("front.jpg", "not a picture");
  }
  TTempDir home_;
  std::vector<std::unique_ptr<test::TScopedEnv>> env_;
  TTempDir dir_;
  QByteArray song_;
};

// An unknown option or value says what was wrong, then the usage line;
// exit 2, nothing on stdout, nothing written.
TEST_F(CliOptionTest, UsageErrorsNameWhatWasWrong) {
  // Named is a piece of the expected message. A bad value is reported under the long name even
  // when the short option was typed, as "-j 0" shows with --jobs.
  struct TCase {
    QStringList Args;
    const char* Named;
  } cases[] = {
      {{"embed", "--bogus", "DIR"}, "unknown option '--bogus'"},
      {{"embed", "-x", "DIR"}, "unknown option '-x'"},
      {{"embed", "--size", "100", "DIR"}, "invalid value '100' for --size"},
      {{"embed", "--size=100", "DIR"}, "invalid value '100' for --size"},
      {{"embed", "DIR", "--cover"}, "--cover needs a value"},
      {{"embed", "--json=yes", "DIR"}, "--json takes no value"},
      {{"embed", "-j", "0", "DIR"}, "invalid value '0' for --jobs"},
      {{"embed", "--jobs=many", "DIR"}, "invalid value 'many' for --jobs"},
      {{"strip", "DIR", "--only"}, "--only needs at least one NAME"},
      {{"strip", "--dry", "DIR"}, "unknown option '--dry'"},
      {{"list", "--xml", "DIR"}, "unknown option '--xml'"},
      {{"playlist", "DIR"}, "FOLDER and OUT are needed"},
      {{"embed"}, "no FOLDER given"},
      {{"install", "--bogus"}, "unknown option '--bogus'"},
      {{"uninstall", "extra"}, "unexpected argument 'extra'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    QStringList args = c.Args;
    args.replaceInStrings(QRegularExpression("^DIR$"), dir_.Path());
    const auto run = Cli(args);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Named))) << run.Err.toStdString();
    // The usage line must be the one of the command that was called, not the general one.
    EXPECT_TRUE(run.Err.contains("usage: jacketizer-cli " + c.Args.first())) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
  }
  EXPECT_EQ(TTempDir::Read(dir_.File("01.mp3")), song_);
  // A refused command must not leave settings, state or cache files either; all of those locations
  // lead into home_.
  EXPECT_TRUE(QDir(home_.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// "--opt=value" and "--opt value", bundled short flags, and "--" before a
// folder whose name starts with a dash.
TEST_F(CliOptionTest, OptionShapes) {
  TTempDir other;
  const QString dash = other.File("-album");
  ASSERT_TRUE(QDir().mkpath(dash));
  other.Write("-album/01.mp3", song_);
  // Relative names: the child starts in the test's current folder.
  struct TCurrentFolder {
    // Being declared after other, this object is destroyed first, so the process has left the
    // temporary folder by the time other is destroyed.
    QString Old = QDir::currentPath();
    ~TCurrentFolder() { QDir::setCurrent(Old); }
  } restore;
  QDir::setCurrent(other.Path());
  // Rows is the number of files the command should list; 0 marks the embed row, which must fail on
  // its missing cover. "-rj2" bundles -r with -j and its value 2. The row with other.Path() needs
  // -r because the song lies one level down, in "-album".
  struct TCase {
    QStringList Args;
    int Rows;
  } cases[] = {
      {{"list", "--json", "--", "-album"}, 1},
      {{"list", "--json", "-rj2", "--", "-album"}, 1},
      {{"list", "--json", "-r", "-j", "2", other.Path()}, 1},
      {{"list", "--json", "--jobs=2", "--recursive", "--", dash}, 1},
      {{"strip", "--json", "--dry-run", "--only=01.mp3", "--", "-album"}, 1},
      {{"strip", "--json", "-n", "--only", "01.mp3", "--", "-album"}, 1},
      {{"embed", "--json", "-n", "--size=original", "--cover=" + dir_.File("missing.jpg"), "--", "-album"}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const auto run = Cli(c.Args);
    if (c.Rows == 0) {
      // The value reached the command: the cover it names is looked for.
      EXPECT_EQ(run.Exit, 1);
      EXPECT_TRUE(run.Err.contains("missing.jpg: no such file")) << run.Err.toStdString();
      continue;
    }
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    const QJsonObject root = run.Json().object();
    // list puts its entries under "rows" and strip under "files"; either way their number is
    // compared.
    EXPECT_EQ(root.contains("rows") ? root["rows"].toArray().size() : root["files"].toArray().size(), c.Rows)
        << run.Out.toStdString();
  }
  // The strip rows are dry runs and the embed row fails, so the song must still have its first
  // bytes.
  EXPECT_EQ(TTempDir::Read(dash + "/01.mp3"), song_);
  // The commands with their own parsers end their options at "--" too.
  const test::TScopedEnv noKey("JACKETIZER_LASTFM_API_KEY", "");
  for (const QStringList& args :
       {QStringList{"info", "--json", "--", "-album/01.mp3"}, QStringList{"pictures", "--", "-album/01.mp3"},
        QStringList{"fetch", "--", "-album"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const auto run = Cli(args);
    // Just the usage error is ruled out, since a command may still fail at its actual work. What
    // matters is that "-album" was not read as options.
    EXPECT_NE(run.Exit, 2) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("usage:")) << run.Err.toStdString();
  }
  // Both names start with a dash, so "--" has to hold for all arguments behind it. The relative
  // output name lands in the current folder, which is other.
  const auto playlist = Cli({"playlist", "--", "-album", "-list.m3u8"});
  EXPECT_EQ(playlist.Exit, 0) << playlist.Err.toStdString();
  EXPECT_TRUE(QFile::exists(other.File("-list.m3u8")));
}

// The CLI speaks English, also where the window's core speaks German.
TEST_F(CliOptionTest, MessagesAreEnglish) {
  dir_.Write("scan.gif", "GIF89a");
  // The word boundaries matter: without them "ist" would match inside English words such as "list"
  // or "artist".
  const QRegularExpression german("\\b(kein|nicht|Datei|Bild|Dateiname|Interpret|Titel|Dauer|ist|gültig)\\b");
  // The runs mix failures and successes on purpose, and the loop looks at the wording alone, not
  // at the exit status.
  const std::vector<QStringList> runs{
      {"embed", dir_.Path()},
      {"embed", "--cover", dir_.File("scan.gif"), dir_.Path()},
      {"embed", "--cover", dir_.File("missing.jpg"), dir_.Path()},
      {"embed", "--cover", dir_.Path(), dir_.Path()},
      {"embed", "--dry-run", dir_.Path()},
      {"list", dir_.Path()},
      {"strip", "--dry-run", dir_.Path()},
  };
  for (const QStringList& args : runs) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const auto run = Cli(args);
    EXPECT_FALSE(german.match(run.Err).hasMatch()) << run.Err.toStdString();
    EXPECT_FALSE(german.match(QString::fromUtf8(run.Out)).hasMatch()) << run.Out.toStdString();
  }
  // Pins one whole message: the folder with a closing slash, the cover that was chosen, and the
  // reason it cannot be used.
  const auto broken = Cli({"embed", dir_.Path()});
  EXPECT_EQ(broken.Exit, 1);
  EXPECT_TRUE(broken.Err.contains(dir_.Path() + "/: cannot use the cover " + dir_.File("front.jpg") +
                                  ": not a JPEG, PNG or BMP picture"))
      << broken.Err.toStdString();
}

}  // namespace
}  // namespace jz
