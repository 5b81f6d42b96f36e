// A second embed over files that already hold their cover: nothing is
// written and, once the prepared cover is remembered, nothing is decoded;
// the remembered covers are only ever a hint.

#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "covers/cover_cache.h"
#include "covers/jpeg_codec.h"
#include "covers/png_codec.h"
#include "covers/picture_file.h"
#include "cli/cli_fixtures.h"
#include "support/audio_fixture.h"
#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/open_watch.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>


namespace jz {
namespace {

using test::TID3Builder;
using test::RunInProcess;
using test::TTempDir;
constexpr auto Png = [](int w, int h) { return test::GradientPng(w, h, 7, 5); };
constexpr auto Jpeg = [](int w, int h) { return test::GradientJpeg(w, h, 7, 5); };

// Every test of this program keeps the CLI's cover cache (and any other
// per-user folder) in a temporary folder of its own, whether or not the test
// sets one itself.
class TUserFoldersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<TTempDir>();
    for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME"})
      env_.push_back(std::make_unique<test::TScopedEnv>(name, home_->Path().toUtf8()));
  }
  void TearDown() override {
    env_.clear();
    home_.reset();
  }

 private:
  std::unique_ptr<TTempDir> home_;
  std::vector<std::unique_ptr<test::TScopedEnv>> env_;
};
[[maybe_unused]] ::testing::Environment* const userFolders =
    ::testing::AddGlobalTestEnvironment(new TUserFoldersEnvironment);

// A 24-bit bottom-up bitmap: embedded re-encoded as JPEG at every size.
QByteArray Bmp(int width, int height) {
  const int row = (3 * width + 3) / 4 * 4;
  QByteArray out;
  const auto u32 = [&out](quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(char(v >> (8 * i)));
  };
  const auto u16 = [&out](quint16 v) {
    out.append(char(v));
    out.append(char(v >> 8));
  };
  out += "BM";
  u32(54 + row * height);
  u32(0);
  u32(54);
  u32(40);
  u32(width);
  u32(height);
  u16(1);
  u16(24);
  for (int i = 0; i < 6; ++i) u32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const char pixel[3] = {char(x), char(y), char(x ^ y)};
      out.append(pixel, 3);
    }
    out += QByteArray(row - 3 * width, '\0');
  }
  return out;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

struct TFileState {
  QByteArray Bytes;
  qint64 ModifiedNs = 0;
  ino_t Inode = 0;
};

// Two folders of three songs: a tag with room, one without padding (its first
// embed rewrites the file) and a file with no ID3v2 tag at all.
class EmbedRerunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      env_.push_back(std::make_unique<test::TScopedEnv>(name, home_.Path().toUtf8()));
    MakeLibrary();
  }

  // front: a picture frame's content for the tags of the first two songs of
  // each album (none when empty).
  void MakeLibrary(const QByteArray& front = {}) {
    for (const char* album : {"One", "Two"}) QDir(lib_.File(album)).removeRecursively();
    QDir(CacheFolder()).removeRecursively();
    for (const char* album : {"One", "Two"}) {
      ASSERT_TRUE(QDir().mkpath(lib_.File(album)));
      const QString prefix = QString(album) + "/";
      TID3Builder room(3);
      room.Text("TPE1", "Nova").Text("TALB", album).Text("TIT2", "Room");
      TID3Builder tight(4);
      tight.Text("TPE1", "Nova").Text("TALB", album).Text("TIT2", "Tight");
      if (!front.isEmpty()) {
        room.Frame("APIC", front);
        tight.Frame("APIC", front);
      }
      lib_.Write(prefix + "01 Room.mp3", test::Mp3Bytes(room.Padding(4096).Build()));
      lib_.Write(prefix + "02 Tight.mp3", test::Mp3Bytes(tight.Build()));
      lib_.Write(prefix + "03 Bare.mp3", test::Mp3Bytes());
    }
  }

  QString Root() const { return lib_.Path(); }
  QString CacheFolder() const { return home_.Path() + "/jacketizer/covers"; }

  // A picture of its own in each album folder (the second one pixel wider), so
  // that the folders share no prepared cover whatever order they run in.
  void WriteCovers(const QString& name, const std::function<QByteArray(int widthDelta)>& picture) {
    lib_.Write("One/" + name, picture(0));
    lib_.Write("Two/" + name, picture(1));
  }

  // Every MP3 file's bytes, mtime and inode, after putting its mtime back to
  // a fixed time long ago, so that any write shows.
  std::map<QString, TFileState> Snapshot() const {
    std::map<QString, TFileState> files;
    for (const char* album : {"One", "Two"}) {
      const QDir dir(lib_.File(album));
      for (const QString& name : dir.entryList({"*.mp3"}, QDir::Files)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        struct stat st {};
        EXPECT_EQ(::stat(path.constData(), &st), 0);
        files[dir.filePath(name)] = {TTempDir::Read(dir.filePath(name)),
                                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_ino};
      }
    }
    return files;
  }

  void ExpectUnwritten(const std::map<QString, TFileState>& before) const {
    for (const auto& [path, state] : before) {
      SCOPED_TRACE(path.toStdString());
      const QByteArray name = QFile::encodeName(path);
      struct stat st {};
      ASSERT_EQ(::stat(name.constData(), &st), 0);
      EXPECT_EQ(TTempDir::Read(path), state.Bytes);
      EXPECT_EQ(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, state.ModifiedNs);
      EXPECT_EQ(st.st_ino, state.Inode);
    }
  }

  // Runs embed -r over the library; the decodes it made.
  int EmbedDecodes(const QStringList& options, int changed, int unchanged) {
    const int before = PictureDecodeCount();
    const auto run = RunInProcess(QStringList{"embed", "-r", "-q", "--json"} + options + QStringList{Root()});
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    int seenChanged = 0, seenUnchanged = 0;
    for (const QByteArray& line : run.Out.split('\n')) {
      const QJsonObject event = QJsonDocument::fromJson(line).object();
      if (event["event"].toString() == "changed") ++seenChanged;
      if (event["event"].toString() == "unchanged") ++seenUnchanged;
    }
    EXPECT_EQ(seenChanged, changed) << run.Out.toStdString();
    EXPECT_EQ(seenUnchanged, unchanged) << run.Out.toStdString();
    return PictureDecodeCount() - before;
  }

  TTempDir home_;
  std::vector<std::unique_ptr<test::TScopedEnv>> env_;
  TTempDir lib_;
};

TEST_F(EmbedRerunTest, ASecondRunWritesNothingAndDecodesNothing) {
  struct TCase {
    const char* Cover;
    std::function<QByteArray(int)> Picture;
    QStringList Options;
    QStringList Sizes;  // of the picture embedded in One and Two, as the dry run tells them
  };
  const std::vector<TCase> cases{
      // scaled to fit 300
      {"front.jpg", [](int d) { return Jpeg(640 + d, 480); }, {}, {"300x225", "300x225"}},
      // the file's own bytes
      {"front.jpg", [](int d) { return Jpeg(640 + d, 480); }, {"--size", "original"}, {"640x480", "641x480"}},
      {"front.png", [](int d) { return Png(50 + d, 40); }, {"--size", "original"}, {"50x40", "51x40"}},
      // smaller than 300: unscaled
      {"front.jpg", [](int d) { return Jpeg(120 + d, 90); }, {}, {"120x90", "121x90"}},
      // re-encoded as JPEG
      {"folder.bmp", [](int d) { return Bmp(40 + d, 30); }, {"--size", "original"}, {"40x30", "41x30"}},
      // scaled and re-encoded
      {"folder.bmp", [](int d) { return Bmp(400 + d, 320); }, {"--size", "128"}, {"128x102", "128x102"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Cover) + " " + c.Options.join(' ').toStdString());
    MakeLibrary();
    WriteCovers(c.Cover, c.Picture);
    EXPECT_EQ(EmbedDecodes(c.Options, 6, 0), 2);  // once per folder
    const std::map<QString, TFileState> embedded = Snapshot();
    EXPECT_EQ(EmbedDecodes(c.Options, 0, 6), 0);
    ExpectUnwritten(embedded);
    // A dry run says the same, with the picture's size, without decoding.
    const int before = PictureDecodeCount();
    const auto dry = RunInProcess(QStringList{"embed", "-r", "-q", "-n"} + c.Options + QStringList{Root()});
    EXPECT_EQ(dry.Exit, 0) << dry.Err.toStdString();
    EXPECT_EQ(dry.Out.count("\nkeep\t"), 6) << dry.Out.toStdString();
    QStringList sizes;
    for (const QString& line : QString::fromUtf8(dry.Out).split(u'\n'))
      if (line.startsWith("picture\t")) sizes.append(line.section(u'\t', 2, 2));
    EXPECT_EQ(sizes, c.Sizes) << dry.Out.toStdString();
    EXPECT_EQ(PictureDecodeCount() - before, 0);
  }
}

TEST_F(EmbedRerunTest, AnotherCoverIsWrittenAsBefore) {
  WriteCovers("front.jpg", [](int d) { return Jpeg(640 + d, 480); });
  EmbedDecodes({}, 6, 0);
  WriteCovers("front.jpg", [](int d) { return Jpeg(500 + d, 400); });
  EXPECT_EQ(EmbedDecodes({}, 6, 0), 2);
  EXPECT_EQ(EmbedDecodes({}, 0, 6), 0);
}

// Entries cut short, changed or replaced are ignored and made anew; an entry
// that passes its hash but holds other bytes than the files never gets into
// a file: the files are compared with it, and a mismatch prepares the cover.
TEST_F(EmbedRerunTest, CacheEntriesAreOnlyAHint) {
  WriteCovers("front.jpg", [](int d) { return Jpeg(640 + d, 480); });
  EmbedDecodes({}, 6, 0);
  const std::map<QString, TFileState> embedded = Snapshot();
  const QDir cache(CacheFolder());
  const QStringList entries = cache.entryList(QDir::Files);
  ASSERT_EQ(entries.size(), 2);

  struct TDamage {
    const char* What;
    std::function<QByteArray(QByteArray)> Change;
  };
  const std::vector<TDamage> damages{
      {"cut short", [](QByteArray b) { return b.left(b.size() / 2); }},
      {"a picture byte changed", [](QByteArray b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x40); return b; }},
      {"the hash changed", [](QByteArray b) { b[b.size() - 1] = char(b[b.size() - 1] ^ 1); return b; }},
      {"empty", [](QByteArray) { return QByteArray(); }},
      {"garbage", [](QByteArray b) { return QByteArray(b.size(), 'x'); }},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.What);
    for (const QString& name : entries) {
      const QByteArray sound = TTempDir::Read(cache.filePath(name));
      QFile::remove(cache.filePath(name));
      WriteFile(cache.filePath(name), damage.Change(sound));
    }
    EXPECT_EQ(EmbedDecodes({}, 0, 6), 2);
    ExpectUnwritten(embedded);
    EXPECT_EQ(EmbedDecodes({}, 0, 6), 0);  // made anew
  }

  // Sound entries of other bytes, under the right keys.
  const TCoverCache store(CacheFolder());
  for (const char* album : {"One", "Two"}) {
    const QByteArray key = TCoverCache::Key(TTempDir::Read(lib_.File(QString(album) + "/front.jpg")), 300, "image/jpg");
    store.Store(key, {"image/jpg", Jpeg(30, 20), 30, 20});
  }
  EXPECT_EQ(EmbedDecodes({}, 0, 6), 2);
  ExpectUnwritten(embedded);

  // A cache folder that cannot be made: the run is the same, only slower.
  QDir(home_.File("jacketizer")).removeRecursively();
  WriteFile(home_.File("jacketizer"), "a file, not a folder");
  EXPECT_EQ(EmbedDecodes({}, 0, 6), 2);
  ExpectUnwritten(embedded);
}

// A cover that does not decode fails its folders before any file gets it;
// files that already hold exactly its bytes (and description) do not need it
// decoded.
TEST_F(EmbedRerunTest, ACoverThatDoesNotDecodeFailsOnlyWhereAFileNeedsIt) {
  const QByteArray broken = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(100, 'x');
  WriteCovers("front.jpg", [&](int) { return broken; });
  std::map<QString, TFileState> before = Snapshot();
  int decodes = PictureDecodeCount();
  auto run = RunInProcess({"embed", "-r", "-q", "--size", "original", Root()});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err.count("cannot use the cover"), 2) << run.Err.toStdString();
  EXPECT_EQ(PictureDecodeCount() - decodes, 2);
  ExpectUnwritten(before);

  // Every file already holds the broken picture: nothing to decode or write.
  MakeLibrary(test::PictureContent(3, "image/jpg", 3, "Nova : One", broken));
  for (const char* album : {"One", "Two"}) {
    const QString folder = lib_.File(album);
    QDir(folder).remove("03 Bare.mp3");
    lib_.Write(QString(album) + "/front.jpg", broken);
  }
  // The description names the album: the second folder's files hold another.
  before = Snapshot();
  decodes = PictureDecodeCount();
  run = RunInProcess({"embed", "-q", "--size", "original", lib_.File("One")});
  EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
  EXPECT_EQ(PictureDecodeCount() - decodes, 0);
  run = RunInProcess({"embed", "-q", "--size", "original", lib_.File("Two")});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(PictureDecodeCount() - decodes, 1);
  ExpectUnwritten(before);
}

// Once a run has verified what the files hold, the next one takes their
// records from its findings: it opens no MP3 file and says what the run
// before it said. A file changed in between is read again.
TEST_F(EmbedRerunTest, AThirdRunOpensOnlyTheFilesChangedSince) {
  WriteCovers("front.jpg", [](int d) { return Jpeg(640 + d, 480); });
  EmbedDecodes({}, 6, 0);
  // Only files whose times lie a moment before the listing are trusted.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const auto second = RunInProcess({"embed", "-r", "-q", "--json", Root()});
  ASSERT_EQ(second.Exit, 0) << second.Err.toStdString();
  EXPECT_EQ(QDir(home_.Path() + "/jacketizer/folders").entryList(QDir::Files).size(), 2);

  const std::map<QString, QString> albums{{"One", lib_.File("One")}, {"Two", lib_.File("Two")}};
  const auto opened = [&albums](const std::function<void()>& work) {
    bool watched = false;
    QStringList names = test::OpenedDuring(albums, ".mp3", work, &watched);
    if (!watched) names.append("(cannot watch the folders here)");
    return names;
  };
  test::TCliRun third;
  EXPECT_EQ(opened([&] { third = RunInProcess({"embed", "-r", "-q", "--json", Root()}); }), QStringList());
  EXPECT_EQ(third.Exit, 0) << third.Err.toStdString();
  EXPECT_EQ(third.Out, second.Out);

  // Another writer puts the old picture back into one file: only that file
  // is read, and it gets the cover again.
  const QString oldCover = lib_.Write("old.png", Png(8, 8));
  const auto other =
      RunInProcess({"embed", "-q", "--cover", oldCover, "--size", "original", lib_.File("Two"), "--only", "01 Room.mp3"});
  ASSERT_EQ(other.Exit, 0) << other.Err.toStdString();
  test::TCliRun fourth;
  EXPECT_EQ(opened([&] { fourth = RunInProcess({"embed", "-r", "-q", "--json", Root()}); }),
            QStringList({"Two/01 Room.mp3"}));
  EXPECT_EQ(fourth.Exit, 0) << fourth.Err.toStdString();
  EXPECT_EQ(fourth.Out.count("\"event\":\"changed\""), 1) << fourth.Out.toStdString();
  EXPECT_EQ(fourth.Out.count("\"event\":\"unchanged\""), 5) << fourth.Out.toStdString();
}

}  // namespace
}  // namespace jz
