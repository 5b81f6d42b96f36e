/*
 * Runs the main window's commands from the click to the result: embedding and removing covers,
 * writing playlists, finding a cover online, choosing a folder and installing the context-menu
 * entry. A test that needs audio files writes them into dir_ and opens the window on that folder.
 * It puts the answers for the dialogs into dialogs_ before it clicks or triggers the command,
 * because a save or folder dialog that finds no answer there counts as cancelled. Afterwards it
 * checks the files on disk, the window's state and the recorded dialog calls.
 */
#include "gui_fixture.h"

#include "app/core_texts.h"
#include "covers/jpeg_codec.h"
#include "support/http_server.h"
#include "support/unusual_files.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

namespace jz::test {
namespace {

// A failed decode gives the default QSize, which is -1 x -1, so the comparison with a real size
// fails and no missing picture is read.
QSize JpegSize(const QByteArray& bytes) {
  TCoreResult<TPicture> picture = DecodeJpeg(bytes);
  return picture ? QSize(picture.Value().Width, picture.Value().Height) : QSize();
}

// ---- embed and remove ----

class EmbedTest : public TWindowFixture {
 protected:
  // Each file starts with one back cover and no front cover. A count of 2 after embedding
  // therefore means that one was added and the old one kept, and a count of 0 after removal means
  // that the old one went too.
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      paths_ << dir_.Write(QStringLiteral("t%1.mp3").arg(i),
                           TaggedMp3(QStringLiteral("Artist"), QStringLiteral("Song %1").arg(i), QStringLiteral("Album"),
                                     {{4, "image/png", QStringLiteral("old back"), PngBytes(5, 5)}}));
    }
  }
  // The mp3 files in row order.
  QStringList RowPaths() const {
    // The rows come from the window's state, so this gives nothing useful before Open. Tests that
    // pair a file with a row number use it, since paths_ is in the order of writing.
    QStringList out;
    for (const auto& r : form_->State().AudioFiles()) out << r->FileName;
    return out;
  }
  std::vector<TTagLibPicture> Fronts(const QString& path) const {
    std::vector<TTagLibPicture> fronts;
    // Picture type 3 is the front cover in ID3v2, type 4 the back cover.
    for (const TTagLibPicture& p : TagLibPictures(path)) {
      if (p.Type == 3) fronts.push_back(p);
    }
    return fronts;
  }
  QStringList paths_;
};

TEST_F(EmbedTest, EmbedsTheScaledCoverIntoEveryListedFile) {
  dir_.Write(QStringLiteral("front.jpg"), JpegBytes(1000, 800));
  Open({dir_.Path()});
  Click("BtnJacketize");
  EXPECT_TRUE(dialogs_.Calls.empty()) << dialogs_.Kinds().join(u',').toStdString();
  for (const QString& path : RowPaths()) {
    SCOPED_TRACE(path.toStdString());
    const std::vector<TTagLibPicture> pictures = TagLibPictures(path);
    ASSERT_EQ(pictures.size(), 2u) << "the back cover stays, a front cover is added";
    const std::vector<TTagLibPicture> fronts = Fronts(path);
    ASSERT_EQ(fronts.size(), 1u);
    EXPECT_EQ(fronts[0].Mime, QByteArray("image/jpg"));
    EXPECT_EQ(fronts[0].Description, QStringLiteral("Artist : Album"));
    // The width of 1000 shrinks to 300 and the height by the same factor: 800 * 0.3 = 240.
    EXPECT_EQ(JpegSize(fronts[0].Bytes), QSize(300, 240));
    EXPECT_TRUE(TagLibTitle(path).startsWith(QStringLiteral("Song ")));
  }
  // Row 0 became selected, so the viewer shows the first file's new tag.
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(Existing()->count(), 2);
  EXPECT_TRUE(Existing()->itemText(0).startsWith(QStringLiteral("[Cover (back)] old back")) ||
              Existing()->itemText(1).startsWith(QStringLiteral("[Cover (front)] Artist : Album")));
}

TEST_F(EmbedTest, OriginalSizeEmbedsTheFileBytesWithTheirMimeType) {
  const QByteArray png = PngBytes(500, 400);
  // The capital extension must neither keep the picture from being found nor change its MIME type.
  dir_.Write(QStringLiteral("front.PNG"), png);
  Open({dir_.Path()});
  // Index 0 keeps the original size; at the default setting a picture of 500x400 would be scaled
  // down to a width of 300. The byte comparison below also rules out a re-encoding at the same
  // size.
  Find<QComboBox>("cbCoverSize")->setCurrentIndex(0);
  Click("BtnJacketize");
  for (const QString& path : RowPaths()) {
    const std::vector<TTagLibPicture> fronts = Fronts(path);
    ASSERT_EQ(fronts.size(), 1u);
    EXPECT_EQ(fronts[0].Mime, QByteArray("image/png"));
    EXPECT_EQ(fronts[0].Bytes, png);
  }
}

TEST_F(EmbedTest, OnlySelectedFilesAreChangedWhenTheBoxIsTicked) {
  dir_.Write(QStringLiteral("front.jpg"), JpegBytes(200, 200));
  Open({dir_.Path()});
  MouseClick(Find<QCheckBox>("cbOnlySelected"));
  ASSERT_TRUE(Find<QCheckBox>("cbOnlySelected")->isChecked());
  ClickRow(1);
  Click("BtnJacketize");
  const QStringList rows = RowPaths();
  // Row 0 is selected after the command, yet its file has no front cover: the selection as it
  // stood at the click decides which files are changed, and row 0 joins it without being embedded
  // into.
  EXPECT_EQ(Fronts(rows[0]).size(), 0u);
  ASSERT_EQ(Fronts(rows[1]).size(), 1u);
  EXPECT_EQ(JpegSize(Fronts(rows[1])[0].Bytes), QSize(200, 200)) << "not larger than 300: unscaled";
  EXPECT_EQ(Fronts(rows[2]).size(), 0u);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1})) << "row 0 is added to the selection";

  Click("BtnExJacketize");  // rows 0 and 1 are selected now
  // What goes from row 0 here is its old back cover, and from row 1 both pictures. Row 2 is not
  // selected and keeps its one.
  EXPECT_TRUE(TagLibPictures(rows[0]).empty());
  EXPECT_TRUE(TagLibPictures(rows[1]).empty());
  EXPECT_EQ(TagLibPictures(rows[2]).size(), 1u);
}

TEST_F(EmbedTest, TickedWithNothingSelectedChangesNoFile) {
  dir_.Write(QStringLiteral("front.jpg"), JpegBytes(200, 200));
  Open({dir_.Path()});
  QByteArrayList before;
  // The whole files are kept for the comparison, not just their pictures, so a changed byte
  // anywhere in them shows.
  for (const QString& p : paths_) before << TTempDir::Read(p);
  Find<QCheckBox>("cbOnlySelected")->setChecked(true);
  Click("BtnJacketize");
  for (int i = 0; i < paths_.size(); ++i) EXPECT_EQ(TTempDir::Read(paths_[i]), before[i]);
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
}

TEST_F(EmbedTest, RemoveTakesEveryPictureOutOfEveryListedFile) {
  Open({dir_.Path()});
  // The box cbOnlySelected stays unticked, so selecting row 1 must not narrow the command to that
  // row.
  ClickRow(1);
  Click("BtnExJacketize");
  EXPECT_TRUE(dialogs_.Calls.empty());
  for (const QString& path : paths_) {
    EXPECT_TRUE(TagLibPictures(path).empty()) << path.toStdString();
    EXPECT_TRUE(TagLibTitle(path).startsWith(QStringLiteral("Song "))) << "the texts stay";
  }
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
}

TEST_F(EmbedTest, WithoutACandidateOnlyTheWarningIsShown) {
  Open({dir_.Path()});
  QByteArrayList before;
  for (const QString& p : paths_) before << TTempDir::Read(p);
  Click("BtnJacketize");
  EXPECT_EQ(dialogs_.Kinds(), QStringList{"warning"});
  EXPECT_EQ(dialogs_.Texts("warning"), QStringList{"Bitte erst ein Cover auswählen"});
  for (int i = 0; i < paths_.size(); ++i) EXPECT_EQ(TTempDir::Read(paths_[i]), before[i]);
  // Without a candidate the command ends before it selects row 0, unlike the case above where a
  // candidate exists but no file is selected.
  EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(EmbedTest, ACoverThatCannotBeDecodedChangesNoFile) {
  TTempDir elsewhere;
  // The picture lies outside the opened folder, so the window learns of it only through the
  // dialog. The space after \xD8 is needed: it ends the hex escape, which would otherwise take the
  // b of "broken" as a further digit.
  const QString broken = elsewhere.Write(QStringLiteral("cover.jpg"), "\xFF\xD8 broken");
  Open({dir_.Path()});
  QByteArrayList before;
  for (const QString& p : paths_) before << TTempDir::Read(p);
  dialogs_.PictureAnswers = {broken};
  Click("BtnSearchCover");  // listed although it cannot be shown
  // The first error comes from trying to show the picture, the second from trying to embed it.
  // Counting between the two clicks keeps them apart.
  ASSERT_EQ(dialogs_.Texts("standard-error").size(), 1);
  Click("BtnJacketize");
  ASSERT_EQ(dialogs_.Texts("standard-error").size(), 2);
  for (int i = 0; i < paths_.size(); ++i) EXPECT_EQ(TTempDir::Read(paths_[i]), before[i]);
  EXPECT_TRUE(SelectedRows().empty()) << "the command ended before selecting row 0";
}

TEST_F(EmbedTest, FilesThatCouldNotBeChangedAreNamedInOneWarning) {
  dir_.Write(QStringLiteral("front.jpg"), JpegBytes(64, 64));
  // A folder with an mp3 name is listed as a row but cannot be written as a file. This failure
  // does not depend on access rights, which would not stop a test run as root.
  ASSERT_TRUE(QDir(dir_.Path()).mkdir(QStringLiteral("live.mp3")));
  Open({dir_.Path()});
  ASSERT_EQ(RowCount(), 4);
  Click("BtnJacketize");
  ASSERT_EQ(dialogs_.Texts("warning"), QStringList{QStringLiteral("1 Datei konnte nicht geändert werden.")});
  // The details name the file and its reason in German.
  QStringList reasons;
  // Collects the texts of all codes that have one, so the test asks for some known German reason
  // without fixing which. The counter is an int because a one-byte code would wrap from 255 to 0
  // and the loop would never end.
  for (int code = 1; code < 256; ++code) {
    if (const std::optional<QString> text = GermanResultText(static_cast<TResultCode>(code))) {
      reasons << QStringLiteral("live.mp3: ") + *text;
    }
  }
  EXPECT_TRUE(reasons.contains(dialogs_.Calls.back().Details)) << dialogs_.Calls.back().Details.toStdString();
  for (const QString& path : paths_) EXPECT_EQ(Fronts(path).size(), 1u) << "the other files are changed";
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
}

// ---- playlist ----

class PlaylistTest : public TWindowFixture {
 protected:
  void SetUp() override {
    // The umlauts take two bytes each in UTF-8 and one in Windows-1252, so the two playlist
    // formats differ in their bytes for the same title.
    dir_.Write(QStringLiteral("a.mp3"), TaggedMp3(QStringLiteral("Ärzte"), QStringLiteral("Männer"), QStringLiteral("L")));
  }
  // Builds the playlist for a.mp3 alone. The caller passes artist and title already in the target
  // encoding; the rest is ASCII and the same in both. The duration is taken from the window's
  // state, so this needs an opened window with a.mp3 in row 0. A duration of 5 gives the line
  // "#EXTINF:5," followed by the artist and title.
  QByteArray Expected(const QByteArray& artistTitle) const {
    const TAudioFile& r = *form_->State().AudioFiles()[0];
    return "#EXTM3U\r\n#EXTINF:" + QByteArray::number(r.Duration) + "," + artistTitle + "\r\na.mp3\r\n";
  }
};

TEST_F(PlaylistTest, M3u8IsUtf8WithByteOrderMarkAndRelativeEntries) {
  Open({dir_.Path()});
  const QString path = dir_.File(QStringLiteral("list.M3U8"));
  dialogs_.PlaylistAnswers = {path};
  Trigger("MM_PlaylistCreate");
  ASSERT_EQ(dialogs_.Kinds(), QStringList{"save-playlist"});
  const TSaveRequest& request = dialogs_.Calls[0].Request;
  EXPECT_EQ(request.InitialFolder, dir_.Path() + "/");
  EXPECT_EQ(request.FileName, QStringLiteral("Ärzte - Männer"));
  EXPECT_EQ(request.Filter, QStringLiteral("Winamp-Playlists|*.m3u;*.m3u8"));
  EXPECT_EQ(request.DefaultExtension, QStringLiteral("m3u"));
  EXPECT_EQ(TTempDir::Read(path), "\xEF\xBB\xBF" + Expected("Ärzte - Männer"));
}

TEST_F(PlaylistTest, M3uIsWindows1252WithoutByteOrderMark) {
  Open({dir_.Path()});
  const QString path = dir_.File(QStringLiteral("list.m3u"));
  dialogs_.PlaylistAnswers = {path};
  Trigger("MM_PlaylistCreate");
  // C4 and E4 are the two umlauts in Windows-1252. The letters behind them, r and n, are no hex
  // digits, so each escape ends where it should.
  EXPECT_EQ(TTempDir::Read(path), Expected("\xC4rzte - M\xE4nner"));
}

TEST_F(PlaylistTest, CancelWritesNothing) {
  Open({dir_.Path()});
  Trigger("MM_PlaylistCreate");
  EXPECT_EQ(dialogs_.Kinds(), QStringList{"save-playlist"});
  EXPECT_EQ(dir_.Entries(), QStringList{"a.mp3"});
}

// The name as the dialog returns it (it adds "m3u" only to names without a
// dot) and the file written.
struct TPlaylistNameCase {
  // Used as the name of the test case, so it must be unique in the list and consist of letters and
  // digits.
  const char* Test;
  const char* Chosen;
  const char* Written;
  // True for UTF-8 with a byte order mark, false for Windows-1252 without one.
  bool Utf8;
};

class PlaylistNameTest : public PlaylistTest, public ::testing::WithParamInterface<TPlaylistNameCase> {};

// Only a playlist extension counts as one, also in capitals; any other ending is treated as part
// of the name. So "list.txt" becomes "list.txt.m3u" in Windows-1252, while "list.M3U8" stays as it
// is and is written as UTF-8.
TEST_P(PlaylistNameTest, ANameWithoutAPlaylistExtensionGetsM3u) {
  Open({dir_.Path()});
  dialogs_.PlaylistAnswers = {dir_.File(QString::fromUtf8(GetParam().Chosen))};
  Trigger("MM_PlaylistCreate");
  EXPECT_EQ(dialogs_.Kinds(), QStringList{"save-playlist"}) << "no message";
  // Comparing the full folder listing also shows that no second file was left under the chosen
  // name. Both lists are sorted because their order is not what is tested.
  QStringList expected{"a.mp3", QString::fromUtf8(GetParam().Written)};
  QStringList entries = dir_.Entries();
  expected.sort();
  entries.sort();
  EXPECT_EQ(entries, expected);
  const QByteArray written = TTempDir::Read(dir_.File(QString::fromUtf8(GetParam().Written)));
  EXPECT_EQ(written, GetParam().Utf8 ? "\xEF\xBB\xBF" + Expected("Ärzte - Männer") : Expected("\xC4rzte - M\xE4nner"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlaylistNameTest,
    ::testing::Values(TPlaylistNameCase{"TitleWithADot", "The Killers - Mr. Brightside", "The Killers - Mr. Brightside.m3u", false},
                      TPlaylistNameCase{"Abbreviations", "R.E.M. - Pt. 2 (feat. X)", "R.E.M. - Pt. 2 (feat. X).m3u", false},
                      TPlaylistNameCase{"NoDot", "list", "list.m3u", false},
                      TPlaylistNameCase{"M3u", "list.m3u", "list.m3u", false},
                      TPlaylistNameCase{"M3u8Capitals", "list.M3U8", "list.M3U8", true},
                      TPlaylistNameCase{"OtherExtension", "list.txt", "list.txt.m3u", false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.Test); });

TEST_F(PlaylistTest, AnUnwritablePathShowsTheError) {
  Open({dir_.Path()});
  // The missing parent folder makes the write fail whatever rights the test runs with.
  dialogs_.PlaylistAnswers = {dir_.File(QStringLiteral("no such folder/list.m3u"))};
  Trigger("MM_PlaylistCreate");
  ASSERT_EQ(dialogs_.Kinds(), (QStringList{"save-playlist", "error"}));
  EXPECT_FALSE(dialogs_.Calls[1].Text.isEmpty());
}

TEST_F(PlaylistTest, FilesThePlaylistCannotHoldAreNamedInAWarning) {
  TRawNames raw;
  // The byte E9 before a dot is not valid UTF-8, so the name cannot be held as text without loss.
  // It has to be created from its raw bytes and shows up in the report with a replacement
  // character.
  raw.Write(dir_.Path(), "b\xe9.mp3", TaggedMp3(QStringLiteral("B"), QStringLiteral("T"), QString()));
  // A playlist holds one entry per line, so a name with a line break would be read as two entries.
  dir_.Write(QStringLiteral("c\nd.mp3"), TaggedMp3(QStringLiteral("C"), QStringLiteral("T"), QString()));
  Open({dir_.Path()});
  const QString path = dir_.File(QStringLiteral("list.m3u8"));
  dialogs_.PlaylistAnswers = {path};
  Trigger("MM_PlaylistCreate");
  ASSERT_EQ(dialogs_.Kinds(), (QStringList{"save-playlist", "warning"}));
  // The names go into the report's scrollable details, so that a long list fits the screen.
  EXPECT_EQ(dialogs_.Calls[1].Text, QStringLiteral("Folgende Dateien konnten nicht in die Playlist aufgenommen werden:"));
  EXPECT_EQ(dialogs_.Calls[1].Details,
            QStringLiteral("b") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".mp3\nc\nd.mp3"));
  // The two files left out do not stop the command: the playlist is still written with a.mp3.
  EXPECT_EQ(TTempDir::Read(path), "\xEF\xBB\xBF" + Expected("Ärzte - Männer"));
}

TEST_F(PlaylistTest, ATargetThatIsNotARegularFileIsLeftAsItIs) {
  Open({dir_.Path()});
  const QString path = dir_.File(QStringLiteral("list.m3u"));
  // Opening a FIFO for writing normally blocks until something reads from it, so a command that
  // did not look at the kind of target first could hang here.
  ASSERT_TRUE(MakeFifo(path));
  dialogs_.PlaylistAnswers = {path};
  Trigger("MM_PlaylistCreate");
  ASSERT_EQ(dialogs_.Kinds(), (QStringList{"save-playlist", "error"}));
  // In the window's German, naming the file and what it is.
  EXPECT_EQ(dialogs_.Calls[1].Text,
            path + QStringLiteral(" kann nicht geschrieben werden: es ist eine FIFO, keine gewöhnliche Datei; "
                                  "unverändert gelassen"));
  // The target is still a FIFO, so it was neither deleted nor replaced by a regular file.
  EXPECT_EQ(EntryKind(path), unsigned(S_IFIFO));
}

TEST_F(PlaylistTest, WithoutFilesThePlaylistHoldsOnlyTheHeaderAndNoNameIsProposed) {
  Open({});
  TTempDir out;
  dialogs_.PlaylistAnswers = {out.File(QStringLiteral("empty.m3u"))};
  Trigger("MM_PlaylistCreate");
  // The proposed name is made of artist and title of a listed file, so an empty list leaves
  // nothing to propose.
  EXPECT_TRUE(dialogs_.Calls[0].Request.FileName.isEmpty());
  EXPECT_EQ(TTempDir::Read(out.File(QStringLiteral("empty.m3u"))), "#EXTM3U\r\n");
}

// ---- online search ----

constexpr char kKey[] = "0123456789abcdef0123456789abcdef";

class OnlineSearchTest : public TWindowFixture {
 protected:
  // The variables are set in the constructor and so stand before any test opens the window. They
  // send the lookup to the local server and move the configuration folder to an empty one, which
  // keeps the user's own settings out of the test.
  OnlineSearchTest()
      : endpoint_("JACKETIZER_LASTFM_ENDPOINT", server_.BaseUrl().toLatin1()),
        key_("JACKETIZER_LASTFM_API_KEY", kKey),
        config_("XDG_CONFIG_HOME", config_dir_.Path().toLocal8Bit()),
        sources_("JACKETIZER_COVER_SOURCES", "lastfm") {}

  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      dir_.Write(QStringLiteral("%1.mp3").arg(i), TaggedMp3("Cher", QStringLiteral("Song %1").arg(i), "Believe"));
    }
    const QByteArray cover = JpegBytes(120, 100);
    // Only the extralarge entry holds a usable address; the large one holds just "x". The download
    // succeeds only if the right entry is picked.
    const QByteArray answer = "<lfm status=\"ok\"><album><image size=\"large\">x</image><image size=\"extralarge\">" +
                              server_.BaseUrl().toLatin1() + "/covers/big.jpg</image></album></lfm>";
    // The handler copies answer and cover, because it is called after SetUp has returned and
    // references to these locals would dangle.
    server_.SetHandler([answer, cover](const THttpRequest& r) {
      if (r.Target.startsWith("/2.0/")) return THttpReply::Ok(answer);
      if (r.Target == "/covers/big.jpg") return THttpReply::Ok(cover, "image/jpeg");
      return THttpReply::Status(404, "Not Found");
    });
  }

  QLabel* StatusPanel() const { return Find<QLabel>("StatusPanel"); }

  // Members are built in the order of their declaration, not of the initializer list. server_ and
  // config_dir_ must therefore stand before endpoint_ and config_, whose values are taken from
  // them.
  THttpServer server_;
  TTempDir config_dir_;
  TScopedEnv endpoint_;
  TScopedEnv key_;
  TScopedEnv config_;
  TScopedEnv sources_;  // last.fm only: the keyless sources are never asked here
};

TEST_F(OnlineSearchTest, FoundCoverIsSavedWhereTheUserConfirmsAndBecomesTheChosenCandidate) {
  Open({dir_.Path()});
  TPaintRecorder recorder(StatusPanel());
  QString statusAtSave;
  // The status text is cleared before the command returns, so it has to be read while the save
  // dialog is being called.
  dialogs_.OnCall = [&](const TDialogCall& call) {
    if (call.Kind == QLatin1String("save-cover")) statusAtSave = StatusPanel()->text();
  };
  const QString target = dir_.File(QStringLiteral("front (JacketizerDownload).jpg"));
  dialogs_.CoverAnswers = {target};
  Click("BtnDownloadCover");

  ASSERT_EQ(dialogs_.Kinds(), QStringList{"save-cover"}) << dialogs_.Texts("warning").join(u'|').toStdString();
  const TSaveRequest& request = dialogs_.Calls[0].Request;
  EXPECT_EQ(request.InitialFolder, dir_.Path() + "/");
  EXPECT_EQ(request.FileName, QStringLiteral("front (JacketizerDownload).jpg"));
  EXPECT_EQ(request.Filter, QStringLiteral("Jpeg-Bilder|*.jpg"));
  EXPECT_EQ(request.DefaultExtension, QStringLiteral("jpg"));
  EXPECT_EQ(statusAtSave, QStringLiteral("Cover geladen. Speichere ..."));
  // The two progress texts were painted at once, in order, while the lookup blocked.
  const qsizetype xml = recorder.Painted.indexOf(QStringLiteral("XML-Daten geladen ..."));
  const qsizetype start = recorder.Painted.indexOf(QStringLiteral("Cover gefunden. Download startet ..."));
  // indexOf gives -1 for a text that was never painted. A first position of at least 0 and a
  // second one above it prove that both were painted, in this order.
  EXPECT_GE(xml, 0) << recorder.Painted.join(u'|').toStdString();
  EXPECT_GT(start, xml);
  EXPECT_TRUE(StatusPanel()->text().isEmpty());

  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(form_->State().Candidates().last(), target);
  EXPECT_EQ(Candidates()->currentText(), QStringLiteral("front (JacketizerDownload).jpg"));
  EXPECT_TRUE(CoverImage()->isVisible());
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 120x100"));
  // One request asks for the album and one fetches the picture. The check must end the test on
  // failure, since the first request is read next.
  ASSERT_EQ(server_.RequestCount(), 2);
  EXPECT_TRUE(server_.Requests()[0].Target.contains("method=album.getinfo"));
}

TEST_F(OnlineSearchTest, CancellingTheSaveDialogWritesNothingAndSaysNothing) {
  Open({dir_.Path()});
  Click("BtnDownloadCover");
  // The cover is already loaded when the dialog appears, so a cancel only drops it: the folder
  // still holds just the two files from SetUp.
  EXPECT_EQ(dialogs_.Kinds(), QStringList{"save-cover"});
  EXPECT_EQ(dir_.Entries().size(), 2);
  EXPECT_EQ(Candidates()->count(), 0);
  EXPECT_TRUE(StatusPanel()->text().isEmpty());
}

TEST_F(OnlineSearchTest, WithoutARealAlbumNothingIsRequested) {
  Open({});
  Click("BtnDownloadCover");
  EXPECT_EQ(dialogs_.Texts("information"),
            QStringList{"Sorry, aber das sieht nicht nach einem richtigem Album aus..."});
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(OnlineSearchTest, FailuresAreWarningsAndTheStatusEndsEmpty) {
  // Replaces the handler from SetUp, so every request now fails.
  server_.SetHandler([](const THttpRequest&) { return THttpReply::Status(500, "Internal Server Error"); });
  Open({dir_.Path()});
  QStringList statusAtWarning;
  dialogs_.OnCall = [&](const TDialogCall&) { statusAtWarning << StatusPanel()->text(); };
  Click("BtnDownloadCover");
  ASSERT_FALSE(dialogs_.Texts("warning").isEmpty());
  EXPECT_EQ(dialogs_.Kinds().count(QStringLiteral("warning")), dialogs_.Kinds().size());
  EXPECT_TRUE(StatusPanel()->text().isEmpty());
  EXPECT_EQ(Candidates()->count(), 0);
  // The key is part of the lookup's settings and must not reach the user in a message, for example
  // inside a quoted address.
  for (const QString& w : dialogs_.Texts("warning")) EXPECT_FALSE(w.contains(QLatin1String(kKey)));
}

// ---- folder dialog ----

using FolderDialogTest = TWindowFixture;

TEST_F(FolderDialogTest, FolderButtonOpensTheChosenFolder) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  Open({});
  dialogs_.FolderAnswers = {dir_.Path()};
  Click("BtnSelectDirectory");
  // The recorded text is the dialog's title and its start folder, joined by a bar. Nothing behind
  // the bar means that no start folder was given.
  ASSERT_EQ(dialogs_.Texts("pick-folder"), QStringList{"Verzeichnis auswählen|"}) << "default start before any folder";
  EXPECT_EQ(FolderText(), dir_.Path() + "/");
  EXPECT_EQ(Column(0), QStringList{"A"});

  // Typing only changes where the next dialog starts.
  TTempDir typed;
  Find<QLineEdit>("EditCurrentDir")->setText(typed.Path());
  EXPECT_EQ(Column(0), QStringList{"A"});
  // The first click used up the only queued answer, which is why this dialog counts as cancelled.
  Click("BtnSelectDirectory");  // cancelled: nothing changes
  EXPECT_EQ(dialogs_.Texts("pick-folder").last(), QStringLiteral("Verzeichnis auswählen|") + typed.Path());
  EXPECT_EQ(Column(0), QStringList{"A"});
  EXPECT_EQ(form_->State().CurrentFolder(), dir_.Path() + "/");

  Find<QLineEdit>("EditCurrentDir")->setText(typed.Path() + "/gone");
  Click("BtnSelectDirectory");
  EXPECT_EQ(dialogs_.Texts("pick-folder").last(), QStringLiteral("Verzeichnis auswählen|")) << "a folder that is gone";
}

// ---- context-menu entry ----

class ContextMenuEntryTest : public TWindowFixture {
 protected:
  // Sends the entries to a temporary data folder, so the user's own menus stay untouched.
  // data_dir_ must be declared before data_, which takes its path.
  ContextMenuEntryTest() : data_("XDG_DATA_HOME", data_dir_.Path().toLocal8Bit()) {}
  // Installing writes two entries, this one and the one for KDE's service menus; the test expects
  // them to appear and vanish together.
  QString App() const { return data_dir_.File(QStringLiteral("applications/jacketize.desktop")); }
  QString Kde() const { return data_dir_.File(QStringLiteral("kio/servicemenus/jacketize.desktop")); }
  TTempDir data_dir_;
  TScopedEnv data_;
};

TEST_F(ContextMenuEntryTest, InstallAndUninstallAfterConfirmation) {
  // The space in the path matters: without quotes in the Exec line, the desktop would split it
  // into a program and an argument. The %f there stands for the chosen file or folder.
  Open({}, QStringLiteral("/opt/My Apps/jacketizer"));
  // The answers are used in order, one for each dialog: the first trigger is refused, the second
  // confirmed.
  dialogs_.ConfirmAnswers = {false, true};
  Trigger("MM_Install");
  EXPECT_TRUE(data_dir_.Entries().isEmpty()) << "Abort writes nothing";
  Trigger("MM_Install");
  EXPECT_EQ(dialogs_.Texts("confirm"),
            QStringList(2, QStringLiteral("Der Jacketizer fügt jetzt dem Kontextmenü der Ordner im Windows Explorer "
                                          "die Option \"Jacketize\" hinzu.")));
  ASSERT_TRUE(QFileInfo::exists(App()));
  ASSERT_TRUE(QFileInfo::exists(Kde()));
  EXPECT_TRUE(QString::fromUtf8(TTempDir::Read(App())).contains(QStringLiteral("\nExec=\"/opt/My Apps/jacketizer\" %f\n")));

  dialogs_.ConfirmAnswers = {false, true};
  Trigger("MM_Uninstall");
  EXPECT_TRUE(QFileInfo::exists(App())) << "Abort deletes nothing";
  Trigger("MM_Uninstall");
  EXPECT_EQ(dialogs_.Texts("confirm").last(),
            QStringLiteral("Der Jacketizer wird den Eintrag \"Jacketize\" im Windows-Exlporer wieder entfernen."));
  EXPECT_FALSE(QFileInfo::exists(App()));
  EXPECT_FALSE(QFileInfo::exists(Kde()));
  EXPECT_EQ(dialogs_.Kinds(), QStringList(4, QStringLiteral("confirm"))) << "no message about the outcome";

  dialogs_.ConfirmAnswers = {true};
  Trigger("MM_Uninstall");  // nothing there: nothing happens, nothing is shown
  EXPECT_EQ(dialogs_.Kinds(), QStringList(5, QStringLiteral("confirm")));
}

}  // namespace
}  // namespace jz::test
