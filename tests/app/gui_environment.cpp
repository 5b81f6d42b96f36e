// One QApplication for every test of this program, in a home and XDG
// folders of its own, so that no test reads or writes the user's.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// SetUp runs before the first test and TearDown after the last, so the tests share one application
// and one temporary home.
class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A platform named from outside wins. This and the folder variables below are set before
    // QApplication is constructed, because Qt picks its platform then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    home_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(home_->isValid());
    const QDir home(home_->path());
    const struct {
      const char* Name;
      const char* Folder;
    } folders[] = {{"HOME", "."},
                   {"XDG_CONFIG_HOME", ".config"},
                   {"XDG_DATA_HOME", ".local/share"},
                   {"XDG_CACHE_HOME", ".cache"},
                   {"XDG_STATE_HOME", ".local/state"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& f : folders) {
      ASSERT_TRUE(home.mkpath(QString::fromLatin1(f.Folder)));
      qputenv(f.Name, QDir::cleanPath(home.filePath(QString::fromLatin1(f.Folder))).toLocal8Bit());
    }
    // The XDG rules ask for a runtime folder that its owner alone can access.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QApplication keeps referring to argc and argv for its whole life, so they are static and
    // outlive SetUp.
    static int argc = 1;
    static char name[] = "jz_tests_app";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    home_.reset();
  }

 private:
  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
