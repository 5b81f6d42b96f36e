/*
 * Checks how a folder verb reaches the Linux desktop: a program path is quoted into a command
 * line, and that line goes into an application entry and a KDE service menu below a data home. The
 * tests that write files work in temporary directories and read the written text back from disk,
 * so the format itself is pinned and not just the return values. The two tests at the end hand the
 * result to xdg-mime and gio in a child process whose environment points at temporary folders;
 * they skip where the tool is not installed.
 */
#include "shell/file_type_registration.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::TTempDir;

using test::TScopedEnv;

// Decodes as UTF-8, the encoding of desktop entries, so that the "ö" of the caption compares as
// one character.
QString ReadText(const QString& path) {
  return QString::fromUtf8(TTempDir::Read(path));
}

// A program path and the whole Exec value expected for it, both as UTF-8 bytes.
struct TCommandCase {
  const char* program;
  const char* expected;
};

class FolderCommandLineTest : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(FolderCommandLineTest, QuotesAndEscapesAsTheDesktopEntryFormatWants) {
  EXPECT_EQ(TFileTypeRegistration::FolderCommandLine(QString::fromUtf8(GetParam().program)).toStdString(),
            GetParam().expected);
}

// Inside the double quotes a backslash goes before each quote, backtick, dollar sign and
// backslash. A percent sign is doubled instead, because a single one would start a field code like
// the %f at the end: /a/100%/j must give "/a/100%%/j" %f. Spaces and non-ASCII letters need
// nothing beyond the quotes.
INSTANTIATE_TEST_SUITE_P(Paths, FolderCommandLineTest,
                         ::testing::Values(TCommandCase{"/usr/bin/jacketizer", "\"/usr/bin/jacketizer\" %f"},
                                           TCommandCase{"/opt/My Apps/jacketizer", "\"/opt/My Apps/jacketizer\" %f"},
                                           TCommandCase{"/a/100%/j", "\"/a/100%%/j\" %f"},
                                           TCommandCase{"/a/$HOME/`x`", "\"/a/\\$HOME/\\`x\\`\" %f"},
                                           TCommandCase{"/a/\"q\"/b\\c", "\"/a/\\\"q\\\"/b\\\\c\" %f"},
                                           TCommandCase{"/ü/ß", "\"/ü/ß\" %f"}));

TEST(FileTypeRegistrationTest, AddWritesTheHiddenApplicationEntryAndTheKdeServiceMenu) {
  TTempDir home;
  TFileTypeRegistration reg(home.Path());
  const QString command = TFileTypeRegistration::FolderCommandLine(QStringLiteral("/opt/My Apps/jacketizer"));
  ASSERT_TRUE(reg.AddFolderVerb(QStringLiteral("Jacketize"), command, FolderVerbCaption()));

  // The verb "Jacketize" is lower-cased for the file names, and the service menu uses the same
  // form for its action.
  const QString app = home.File(QStringLiteral("applications/jacketize.desktop"));
  const QString kde = home.File(QStringLiteral("kio/servicemenus/jacketize.desktop"));
  EXPECT_EQ(reg.DesktopEntryPath(QStringLiteral("Jacketize")), app);
  EXPECT_EQ(reg.ServiceMenuPath(QStringLiteral("Jacketize")), kde);

  const QString appText = ReadText(app);
  // The group header has to be the very first line. The checks after it include the newline on
  // both sides, so each one matches a complete line and not a part of a longer key or value.
  EXPECT_TRUE(appText.startsWith(QStringLiteral("[Desktop Entry]\n")));
  EXPECT_TRUE(appText.contains(QStringLiteral("\nType=Application\n")));
  EXPECT_TRUE(appText.contains(QStringLiteral("\nName=Im Jacketizer öffnen\n")));
  EXPECT_TRUE(appText.contains(QStringLiteral("\nExec=\"/opt/My Apps/jacketizer\" %f\n")));
  EXPECT_TRUE(appText.contains(QStringLiteral("\nMimeType=inode/directory\n")));
  EXPECT_TRUE(appText.contains(QStringLiteral("\nNoDisplay=true\n")));

  const QString kdeText = ReadText(kde);
  EXPECT_TRUE(kdeText.contains(QStringLiteral("\nType=Service\n")));
  // Unlike the application entry above, the service menu ends its type list with a semicolon; the
  // newlines in both checks pin that difference.
  EXPECT_TRUE(kdeText.contains(QStringLiteral("\nMimeType=inode/directory;\n")));
  EXPECT_TRUE(kdeText.contains(QStringLiteral("\nActions=jacketize;\n")));
  // One literal across three lines: the caption and the command must directly follow the action's
  // group header. The name in that header has to equal the one listed under Actions, or the menu
  // would have no action to show.
  EXPECT_TRUE(kdeText.contains(QStringLiteral("\n[Desktop Action jacketize]\nName=Im Jacketizer öffnen\n"
                                               "Exec=\"/opt/My Apps/jacketizer\" %f\n")));
  // KDE expects the execute bit on service menus that a user installs; the application entry is
  // plain data and must stay without it.
  EXPECT_TRUE(QFileInfo(kde).permissions() & QFileDevice::ExeOwner);
  EXPECT_FALSE(QFileInfo(app).permissions() & QFileDevice::ExeOwner);
}

TEST(FileTypeRegistrationTest, BackslashesAreEscapedOnceMoreInTheFile) {
  TTempDir home;
  TFileTypeRegistration reg(home.Path());
  const QString command = TFileTypeRegistration::FolderCommandLine(QStringLiteral("/a/b\\c"));
  ASSERT_TRUE(reg.AddFolderVerb(QStringLiteral("Jacketize"), command, FolderVerbCaption()));
  // Two layers of escaping add up here. The path holds one backslash, quoting for the command line
  // makes it two, and storing that line as a desktop entry string doubles each again, so the file
  // holds four. The C++ literal needs eight characters to spell them.
  EXPECT_TRUE(ReadText(reg.DesktopEntryPath(QStringLiteral("Jacketize")))
                  .contains(QStringLiteral("\nExec=\"/a/b\\\\\\\\c\" %f\n")));
}

TEST(FileTypeRegistrationTest, InstallingTwiceKeepsOneEntryWithTheSecondValues) {
  TTempDir home;
  TFileTypeRegistration reg(home.Path());
  ASSERT_TRUE(reg.AddFolderVerb(QStringLiteral("Jacketize"), TFileTypeRegistration::FolderCommandLine("/old/j"),
                                FolderVerbCaption()));
  ASSERT_TRUE(reg.AddFolderVerb(QStringLiteral("Jacketize"), TFileTypeRegistration::FolderCommandLine("/new/j"),
                                FolderVerbCaption()));
  // Comparing the full listing, not just the presence of the file, also catches a second entry
  // left behind under another visible name.
  EXPECT_EQ(QDir(home.File("applications")).entryList(QDir::Files), QStringList{"jacketize.desktop"});
  EXPECT_EQ(QDir(home.File("kio/servicemenus")).entryList(QDir::Files), QStringList{"jacketize.desktop"});
  const QString text = ReadText(reg.DesktopEntryPath(QStringLiteral("Jacketize")));
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/new/j\" %f")));
  // Shows that the second call replaced the text; an appended group would still contain the old
  // path.
  EXPECT_FALSE(text.contains(QStringLiteral("/old/j")));
}

TEST(FileTypeRegistrationTest, RemoveDeletesExactlyTheTwoFiles) {
  TTempDir home;
  TFileTypeRegistration reg(home.Path());
  QDir().mkpath(home.File("applications"));
  QDir().mkpath(home.File("kio/servicemenus"));
  // Each folder gets a neighbouring entry before the verb is added, so a removal that went by
  // folder or by pattern would be noticed.
  home.Write(QStringLiteral("applications/other.desktop"), "[Desktop Entry]\n");
  home.Write(QStringLiteral("kio/servicemenus/other.desktop"), "[Desktop Entry]\n");
  ASSERT_TRUE(reg.AddFolderVerb(QStringLiteral("Jacketize"), TFileTypeRegistration::FolderCommandLine("/j"),
                                FolderVerbCaption()));
  EXPECT_TRUE(reg.RemoveFolderVerb(QStringLiteral("Jacketize")));
  EXPECT_EQ(QDir(home.File("applications")).entryList(QDir::Files), QStringList{"other.desktop"});
  EXPECT_EQ(QDir(home.File("kio/servicemenus")).entryList(QDir::Files), QStringList{"other.desktop"});
  // The result tells whether there was something to delete, so repeating the removal reports
  // false.
  EXPECT_FALSE(reg.RemoveFolderVerb(QStringLiteral("Jacketize"))) << "nothing left to remove";
}

TEST(FileTypeRegistrationTest, RefusesWithoutDataHomeOrWithUnusableArguments) {
  TTempDir home;
  // An empty data home has to make both calls fail. Falling back to the user's own folder would
  // let a test install into the real desktop.
  TFileTypeRegistration none{QString()};
  EXPECT_FALSE(none.AddFolderVerb(QStringLiteral("Jacketize"), QStringLiteral("\"/j\" %f"), FolderVerbCaption()));
  EXPECT_FALSE(none.RemoveFolderVerb(QStringLiteral("Jacketize")));

  TFileTypeRegistration reg(home.Path());
  // Here the data home is usable and one argument at a time is empty, so each refusal has a single
  // cause.
  EXPECT_FALSE(reg.AddFolderVerb(QString(), QStringLiteral("\"/j\" %f"), FolderVerbCaption()));
  EXPECT_FALSE(reg.AddFolderVerb(QStringLiteral("Jacketize"), QString(), FolderVerbCaption()));
  // The verb names files: nothing that could leave the two folders.
  for (const char* verb : {"../evil", "a/b", ".", "..", "x y"}) {
    // The name "x y" could not leave the folder, yet it is refused like the path-like ones. Adding
    // and removing must apply the same rule, since removal deletes files by that name.
    EXPECT_FALSE(reg.AddFolderVerb(QString::fromUtf8(verb), QStringLiteral("\"/j\" %f"), FolderVerbCaption()))
        << verb;
    EXPECT_FALSE(reg.RemoveFolderVerb(QString::fromUtf8(verb))) << verb;
  }
  // Refusals must come before any work on disk: not even the two subfolders may have been created.
  EXPECT_TRUE(home.Entries().isEmpty());
}

TEST(FileTypeRegistrationTest, UserDataHomeFollowsTheBaseDirectoryRules) {
  {
    // An absolute path is taken as it stands, and a registration built without arguments must use
    // that same folder.
    TScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(UserDataHome(), QStringLiteral("/srv/data"));
    EXPECT_EQ(TFileTypeRegistration().DataHome(), QStringLiteral("/srv/data"));
  }
  // Stays set for both blocks below, because the fallback is built from it: /home/u gives
  // /home/u/.local/share.
  TScopedEnv home("HOME", "/home/u");
  {
    // The base directory specification has relative paths ignored, so this one counts as not set.
    TScopedEnv xdg("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(UserDataHome(), QStringLiteral("/home/u/.local/share"));
  }
  {
    // Set but empty is a different state from unset for getenv, but the specification treats both
    // alike.
    TScopedEnv xdg("XDG_DATA_HOME", "");
    EXPECT_EQ(UserDataHome(), QStringLiteral("/home/u/.local/share"));
  }
}

// The environment of a desktop tool run in temporary XDG folders, with no
// desktop environment detected.
QProcessEnvironment XdgEnvironment(const QString& dataHome, const QString& configHome) {
  // Starting from the test's own environment keeps PATH, without which the tools and the shell
  // script could not be found.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // xdg-utils picks a desktop's own helper by variables like these; with them removed, the result
  // does not depend on the session the tests run in.
  for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID",
                           "DESKTOP_SESSION", "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"}) {
    env.remove(QString::fromLatin1(name));
  }
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
  // HOME moves along as well, so that lookups which fall back to it also end in the temporary
  // folder.
  env.insert(QStringLiteral("HOME"), configHome);
  return env;
}

// Returns the desktop file name that xdg-mime prints, or an empty string when it prints none. A
// timeout is recorded as a test failure, but the function still returns.
QString QueryDefaultForFolders(const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                       QStringLiteral("inode/directory")});
  EXPECT_TRUE(p.waitForFinished(20000));
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(FileTypeRegistrationTest, InstallDoesNotChangeTheDefaultHandlerForFolders) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "xdg-utils missing";
  for (bool withConfiguredDefault : {false, true}) {
    SCOPED_TRACE(withConfiguredDefault ? "configured default" : "no default configured");
    TTempDir data;
    TTempDir config;
    const QByteArray mimeapps = "[Default Applications]\ninode/directory=files.desktop\n";
    if (withConfiguredDefault) config.Write(QStringLiteral("mimeapps.list"), mimeapps);
    const QProcessEnvironment env = XdgEnvironment(data.Path(), config.Path());
    // Measured, not assumed: the system's data folders stay visible to the tool, so a handler may
    // turn up even when the temporary configuration names none.
    const QString before = QueryDefaultForFolders(env);

    TFileTypeRegistration reg(data.Path());
    ASSERT_TRUE(reg.AddFolderVerb(QStringLiteral("Jacketize"), TFileTypeRegistration::FolderCommandLine("/j"),
                                  FolderVerbCaption()));
    EXPECT_EQ(QueryDefaultForFolders(env), before);
    // A list of defaults or the cache that update-desktop-database builds could change which
    // program opens folders, so neither may appear beside the entry.
    EXPECT_FALSE(QFileInfo::exists(data.File("applications/mimeapps.list")));
    EXPECT_FALSE(QFileInfo::exists(data.File("applications/mimeinfo.cache")));
    if (withConfiguredDefault) {
      // Compared byte for byte, so that even a rewrite with the same meaning fails.
      EXPECT_EQ(TTempDir::Read(config.File("mimeapps.list")), mimeapps);
    } else {
      EXPECT_FALSE(QFileInfo::exists(config.File("mimeapps.list")));
    }
  }
}

// GLib's launcher reads the written entry as a file manager would: the
// program must start with the folder as its one and only argument, however
// odd the program's path. (No '%' here: GLib looks for the program before it
// turns the escaped "%%" back into '%'.)
TEST(FileTypeRegistrationTest, TheEntryStartsTheProgramWithTheFolderAsItsOnlyArgument) {
  if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) GTEST_SKIP() << "gio missing";
  TTempDir data;
  TTempDir work;
  // Combines the space with the four characters that need a backslash inside quotes, so a mistake
  // in either layer of escaping leads to a path that does not exist.
  const QString programDir = work.File(QStringLiteral("odd dir $HOME \"q\" `x` back\\slash"));
  ASSERT_TRUE(QDir().mkpath(programDir));
  const QString program = programDir + QStringLiteral("/jacketizer prog");
  const QString out = work.File(QStringLiteral("args.txt"));
  {
    // The inner block closes the file before it is run. That flushes the script to disk, and Linux
    // refuses to execute a file that is still open for writing.
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script prints each argument in brackets on a line of its own, so a folder split in two
    // would show as two lines. It writes to a temporary name and renames at the end, so the
    // waiting loop below cannot see a half-written result.
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.tmp\" && mv \"$0.tmp\" \"" +
            out.toUtf8() + "\"\n");
  }
  ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner));
  TFileTypeRegistration reg(data.Path());
  ASSERT_TRUE(reg.AddFolderVerb(QStringLiteral("Jacketize"), TFileTypeRegistration::FolderCommandLine(program),
                                FolderVerbCaption()));

  // The space and the parentheses would break the argument apart if a shell saw it unquoted.
  const QString folder = work.File(QStringLiteral("My Album (2001)"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QProcess gio;
  gio.setProcessEnvironment(XdgEnvironment(data.Path(), work.Path()));
  gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), reg.DesktopEntryPath(QStringLiteral("Jacketize")), folder});
  ASSERT_TRUE(gio.waitForFinished(20000));
  ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
  // gio may return before the started program has finished, so its exit code alone proves little;
  // the result file is awaited for up to ten seconds.
  QElapsedTimer timer;
  timer.start();
  while (!QFileInfo::exists(out) && timer.elapsed() < 10000) QThread::msleep(20);
  EXPECT_EQ(ReadText(out), u'[' + folder + QStringLiteral("]\n"));
}

}  // namespace
}  // namespace jz
