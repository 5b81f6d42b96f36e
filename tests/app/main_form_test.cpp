/*
 * Drives the real main window through its widgets and checks what the user would see and what the
 * window's state holds. A typical test writes MP3 and picture files to a temporary folder, opens
 * the window on it and then clicks, picks or presses keys. Results are read from the list, the
 * combo boxes, the two image boxes and the labels, and some are compared with form_->State() to
 * show that view and state agree. Message boxes and file dialogs are scripted: dialogs_ supplies
 * the answers and records the calls, which is how a test proves that an error was shown or that
 * none was.
 */
#include "gui_fixture.h"

#include "covers/cover_candidates.h"
#include "support/unusual_files.h"

#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>

namespace jz::test {
namespace {

using MainFormTest = TWindowFixture;

// A control's text as shown: without the "&" that marks its Alt key.
QString Shown(QString text) {
  // Only an & not followed by another is dropped, so &Datei becomes Datei and A && B becomes A &
  // B.
  return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

TEST_F(MainFormTest, LayoutTextsAndInitialStates) {
  Open({});
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Jacketizer"));
  // Fixed client area of 751 x 562 (status bar included, menu bar outside).
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  // The central widget gets what the status bar leaves: 562 - 19 = 543 pixels.
  EXPECT_EQ(form_->centralWidget()->size(), QSize(751, 562 - 19));
  EXPECT_EQ(form_->statusBar()->height(), 19);

  const struct {
    const char* Name;
    const char* Text;
  } buttons[] = {{"BtnSelectDirectory", "..."},
                 {"BtnSearchCover", "Cover auf Festplatte suchen"},
                 {"BtnDownloadCover", "Cover im Internet suchen"},
                 {"BtnJacketize", "Jacketize !"},
                 {"BtnExJacketize", "Exjacketize !"}};
  for (const auto& b : buttons) EXPECT_EQ(Shown(Find<QPushButton>(b.Name)->text()), QString::fromUtf8(b.Text)) << b.Name;
  EXPECT_TRUE(Find<QPushButton>("BtnJacketize")->font().bold());
  EXPECT_TRUE(Find<QPushButton>("BtnExJacketize")->font().bold());
  EXPECT_EQ(Shown(Find<QCheckBox>("cbOnlySelected")->text()), QStringLiteral("Nur markierte Dateien"));
  EXPECT_FALSE(Find<QCheckBox>("cbOnlySelected")->isChecked());

  const struct {
    const char* Name;
    const char* Title;
  } groups[] = {{"GroupBox1", "Verzeichnisauswahl"},
                {"GroupBox2", "Coverauswahl"},
                {"GroupBox3", "Cover im ID3-Tag speichern/löschen"},
                {"GroupBox4", "Evtl. im ID3-Tag vorhandene Cover"}};
  // mapTo gives the position in window coordinates, so the groups compare whatever their parents
  // are. lastTop starts at -1 to let the first group sit at 0.
  int lastTop = -1;
  for (const auto& g : groups) {
    auto* box = Find<QGroupBox>(g.Name);
    EXPECT_EQ(box->title(), QString::fromUtf8(g.Title));
    const int top = box->mapTo(form_.get(), QPoint(0, 0)).y();
    EXPECT_GT(top, lastTop) << g.Name << " comes below the group before it";
    lastTop = top;
  }

  QComboBox* sizes = Find<QComboBox>("cbCoverSize");
  EXPECT_EQ(ComboItems(sizes), (QStringList{"Originalgröße", "300 x 300 (LastFM-Größe)", "240 x 240 (Amazon-Cover)",
                                            "128 x 128", "64 x 64"}));
  EXPECT_EQ(sizes->currentText(), QStringLiteral("300 x 300 (LastFM-Größe)"));
  for (QComboBox* combo : {sizes, Candidates(), Existing()}) EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(Candidates()->count(), 0);
  EXPECT_TRUE(FolderText().isEmpty());
  EXPECT_TRUE(DimensionsText().isEmpty());
  // With no folder loaded both image boxes are visible. Loading a folder without pictures is what
  // hides the cover box.
  EXPECT_TRUE(CoverImage()->isVisible());
  EXPECT_TRUE(TagImage()->isVisible());
  EXPECT_EQ(CoverImage()->size(), QSize(269, 272));
  EXPECT_EQ(TagImage()->size(), QSize(243, 201));

  QTreeView* list = List();
  QStringList headers;
  for (int i = 0; i < list->model()->columnCount(); ++i) headers << list->model()->headerData(i, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"Interpret", "Titel", "Album", "Dateiname", "Dauer"}));
  const int widths[] = {100, 100, 100, 100, 80};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->columnWidth(i), widths[i]);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_EQ(list->width(), 488);

  QStringList menus;
  for (QAction* a : form_->menuBar()->actions()) menus << Shown(a->text());
  EXPECT_EQ(menus, (QStringList{"Datei", "Extra", "Über"}));
  for (const char* name : {"MM_Install", "MM_Uninstall", "MM_PlaylistCreate", "MM_About"}) {
    EXPECT_NE(form_->findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_TRUE(dialogs_.Calls.empty());
}

// WithDelimiter appends a slash to the folder argument, SecondArgument adds another folder that
// must be ignored.
struct TArgumentCase {
  const char* Name;
  bool WithDelimiter;
  bool SecondArgument;
};

class StartArgumentTest : public TWindowFixture, public ::testing::WithParamInterface<TArgumentCase> {};

TEST_P(StartArgumentTest, LoadsTheFirstArgumentAndShowsItUnchangedAsCaption) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("Artist", "Song", "Album"));
  TTempDir other;
  other.Write(QStringLiteral("b.mp3"), TaggedMp3("Other", "Other", "Other"));
  const QString argument = dir_.Path() + (GetParam().WithDelimiter ? "/" : "");
  QStringList arguments{argument};
  if (GetParam().SecondArgument) arguments << other.Path();
  Open(arguments);
  // The caption repeats the argument as given, while the folder field and the state hold it with
  // one slash at the end: for an argument /x the caption is /x and the folder /x/.
  EXPECT_EQ(form_->windowTitle(), argument);
  EXPECT_EQ(FolderText(), dir_.Path() + "/");
  EXPECT_EQ(form_->State().CurrentFolder(), dir_.Path() + "/");
  EXPECT_EQ(Column(0), QStringList{"Artist"});
}

// Name becomes the test's suffix, so GoogleTest needs it unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, StartArgumentTest,
                         ::testing::Values(TArgumentCase{"WithoutDelimiter", false, false},
                                           TArgumentCase{"WithDelimiter", true, false},
                                           TArgumentCase{"TwoArguments", false, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

TEST_F(MainFormTest, DamagedPreferredCoverAtStartShowsTheErrorAndKeepsTheCaption) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("Artist", "Song", "Album"));
  // The name makes it the preferred cover, so loading the folder tries to decode it at once.
  dir_.Write(QStringLiteral("folder.jpg"), "not a jpeg at all");
  Open({dir_.Path()});
  ASSERT_EQ(dialogs_.Kinds(), QStringList{"standard-error"});
  EXPECT_FALSE(dialogs_.Calls[0].Text.isEmpty());
  // The caption is still the initial one and not the folder argument, so the error came before the
  // caption was changed.
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Jacketizer"));
  EXPECT_EQ(Column(0), QStringList{"Artist"}) << "the rows were filled before the error";
  EXPECT_EQ(ComboItems(Candidates()), QStringList{"folder.jpg"});
  // The window goes on working: another folder loads normally.
  TTempDir fine;
  fine.Write(QStringLiteral("c.mp3"), TaggedMp3("C", "C", "C"));
  form_->LoadFolder(fine.Path());
  EXPECT_EQ(Column(0), QStringList{"C"});
}

TEST_F(MainFormTest, RowsShowTheRecordsColumnsAndDurationText) {
  // 1 s of audio at 128 kbit/s: 39 frames of 417 bytes.
  dir_.Write(QStringLiteral("one.mp3"), TaggedMp3("Artist", "Title", "Album"));
  // The suffix matches in either case, .mp2 and .wav are left out, and a folder named like an MP3
  // file gets a row of its own: three rows from five entries.
  dir_.Write(QStringLiteral("SHOUT.MP3"), TaggedMp3("X", "Y", "Z"));
  dir_.Write(QStringLiteral("skip.mp2"), TaggedMp3("no", "no", "no"));
  dir_.Write(QStringLiteral("skip.wav"), "RIFF");
  QDir(dir_.Path()).mkdir(QStringLiteral("live.mp3"));
  Open({dir_.Path()});
  const auto& records = form_->State().AudioFiles();
  // Rows and records run in parallel, so the loop can compare row i with record i. Both sizes are
  // asserted first, since the loop indexes up to 2.
  ASSERT_EQ(RowCount(), static_cast<int>(records.size()));
  ASSERT_EQ(records.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const TAudioFile& r = *records[static_cast<std::size_t>(i)];
    EXPECT_EQ(Cell(i, 0), r.Artist);
    EXPECT_EQ(Cell(i, 1), r.Title);
    EXPECT_EQ(Cell(i, 2), r.Album);
    EXPECT_EQ(Cell(i, 3), r.FileName.mid(r.FileName.lastIndexOf(u'/') + 1));
    // Minutes are not padded, seconds have at least two digits: 65 s gives 1:05.
    EXPECT_EQ(Cell(i, 4), QString::asprintf("%d:%.2d", r.Duration / 60, r.Duration % 60));
  }
  QStringList names = Column(3);
  // Sorted by character code, capitals come first; this check is about which files are listed, not
  // their order.
  names.sort();
  EXPECT_EQ(names, (QStringList{"SHOUT.MP3", "live.mp3", "one.mp3"}));
  const int live = static_cast<int>(Column(3).indexOf(QStringLiteral("live.mp3")));
  // The folder has no tag to read, so its title column falls back to the name and its duration is
  // zero.
  EXPECT_EQ(Cell(live, 1), QStringLiteral("live.mp3"));
  EXPECT_EQ(Cell(live, 4), QStringLiteral("0:00"));
}

TEST_F(MainFormTest, RowsInNameOrderForEveryEntryWhateverItIs) {
  TRawNames raw;
  dir_.Write(QStringLiteral("B.mp3"), TaggedMp3("X", "Second", "Z"));
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("X", "First", "Z"));
  // Opening a FIFO for reading waits for a writer by default, and there is none, so a load that
  // did so would hang here.
  ASSERT_TRUE(MakeFifo(dir_.File(QStringLiteral("c.mp3"))));
  // The byte e9 is é in Latin-1 but not valid UTF-8 before a dot, so the name shows U+FFFD in its
  // place. The file must still be opened by its raw name for the title to be read.
  raw.Write(dir_.Path(), "d\xe9.mp3", TaggedMp3("X", "Latin-1 name", "Z"));
  Open({dir_.Path()});
  const QString shown = QStringLiteral("d") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".mp3");
  // The order ignores case: by character code B.mp3 would come before a.mp3.
  EXPECT_EQ(Column(3), (QStringList{"a.mp3", "B.mp3", "c.mp3", shown}));
  EXPECT_EQ(Column(1), (QStringList{"First", "Second", "c.mp3", "Latin-1 name"}));
  EXPECT_EQ(Column(4)[2], QStringLiteral("0:00"));
}

TEST_F(MainFormTest, ListsAtMost101Files) {
  const QByteArray mp3 = TaggedMp3("A", "T", "L");
  // Names run from f000.mp3 to f149.mp3, 49 more than are listed.
  for (int i = 0; i < 150; ++i) dir_.Write(QStringLiteral("f%1.mp3").arg(i, 3, 10, QChar(u'0')), mp3);
  Open({dir_.Path()});
  EXPECT_EQ(RowCount(), 101);
  EXPECT_EQ(form_->State().AudioFileCount(), 101);
}

TEST_F(MainFormTest, OpeningASecondFolderReplacesEverything) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("First", "T", "L"));
  dir_.Write(QStringLiteral("front.jpg"), JpegBytes(10, 10));
  Open({dir_.Path()});
  TTempDir second;
  second.Write(QStringLiteral("b.mp3"), TaggedMp3("Second", "T", "L"));
  form_->LoadFolder(second.Path());
  EXPECT_EQ(Column(0), QStringList{"Second"});
  EXPECT_EQ(form_->State().AudioFileCount(), 1);
  EXPECT_EQ(Candidates()->count(), 0);
  EXPECT_FALSE(CoverImage()->isVisible());
  EXPECT_EQ(FolderText(), second.Path() + "/");
}

TEST_F(MainFormTest, DeleteKeyRemovesOnlyTheFirstSelectedRow) {
  // Each row has an artist of its own, so the checks can tell which row went.
  for (int i = 0; i < 7; ++i) dir_.Write(QStringLiteral("t%1.mp3").arg(i), TaggedMp3(QStringLiteral("Artist %1").arg(i), "T", "A"));
  Open({dir_.Path()});
  ASSERT_EQ(RowCount(), 7);
  const QStringList before = Column(0);
  const QString fifth = before[5];
  ClickRow(2);
  ClickRow(5, Qt::ControlModifier);
  ASSERT_EQ(SelectedRows(), (std::vector<int>{2, 5}));

  // Delete works with Shift held too. Only row 2 goes; the former row 5 moves up to 4 and stays
  // selected.
  KeyClick(List(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(RowCount(), 6);
  EXPECT_EQ(form_->State().AudioFileCount(), 6);
  QStringList expected = before;
  expected.removeAt(2);
  EXPECT_EQ(Column(0), expected);
  EXPECT_EQ(SelectedRows(), std::vector<int>{4});
  EXPECT_EQ(Cell(4, 0), fifth);
  EXPECT_EQ(form_->State().AudioFiles()[4]->Artist, fifth) << "row and record stay aligned";
  EXPECT_TRUE(QFileInfo::exists(form_->State().AudioFiles()[0]->FileName));

  KeyClick(List(), Qt::Key_A);  // other keys do nothing
  EXPECT_EQ(RowCount(), 6);
  List()->clearSelection();
  KeyClick(List(), Qt::Key_Delete);
  EXPECT_EQ(RowCount(), 6) << "nothing selected, nothing removed";
  EXPECT_EQ(dir_.Entries().size(), 7) << "files on disk are never touched";
}

// ---- cover candidates ----

TEST_F(MainFormTest, PreferredCandidateIsSelectedShownAndMeasured) {
  dir_.Write(QStringLiteral("cover.jpg"), JpegBytes(40, 30));
  // front.png is preferred to cover.jpg, so it is the one selected after loading.
  dir_.Write(QStringLiteral("front.png"), PngBytes(1200, 1200));
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  Open({dir_.Path()});
  QStringList names;
  // The expected order is asked from FindCoverCandidates, since the order of a folder listing is
  // not fixed. For the same reason cover.jpg is looked up by name below.
  for (const QString& path : FindCoverCandidates(dir_.Path() + "/")) names << path.mid(path.lastIndexOf(u'/') + 1);
  EXPECT_EQ(ComboItems(Candidates()), names) << "listing order, not sorted";
  EXPECT_EQ(Candidates()->currentText(), QStringLiteral("front.png"));
  EXPECT_TRUE(CoverImage()->isVisible());
  EXPECT_EQ(CoverImage()->Image().size(), QSize(1200, 1200));
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 1200x1200"));
  // Scaled to fit the box, aspect kept, at the top left.
  EXPECT_EQ(CoverImage()->PictureRect(), QRect(0, 0, 269, 269));

  Pick(Candidates(), static_cast<int>(names.indexOf(QStringLiteral("cover.jpg"))));
  EXPECT_EQ(CoverImage()->Image().size(), QSize(40, 30));
  // The box is 269 x 272. At 40 x 30 the width limits the scale: 269 wide gives 269 * 30 / 40 =
  // 201.75, cut to 201.
  EXPECT_EQ(CoverImage()->PictureRect(), QRect(0, 0, 269, 201)) << "small pictures are enlarged";
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 40x30"));
  EXPECT_TRUE(dialogs_.Calls.empty());
}

TEST_F(MainFormTest, FolderWithoutPicturesHidesThePreviewUntilAFileIsPicked) {
  dir_.Write(QStringLiteral("a.mp3"), TaggedMp3("A", "T", "L"));
  TTempDir elsewhere;
  const QString picked = elsewhere.Write(QStringLiteral("scan.jpg"), JpegBytes(64, 32));
  Open({dir_.Path()});
  EXPECT_EQ(Candidates()->count(), 0);
  EXPECT_FALSE(CoverImage()->isVisible());
  EXPECT_TRUE(DimensionsText().isEmpty());

  // Two answers for three clicks: when they have run out, the dialog behaves as cancelled.
  dialogs_.PictureAnswers = {picked, picked};
  Click("BtnSearchCover");
  ASSERT_EQ(dialogs_.Texts("open-picture"), QStringList{dir_.Path() + "/"}) << "starts in the current folder";
  EXPECT_TRUE(CoverImage()->isVisible());
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 64x32"));
  Click("BtnSearchCover");
  // The same file picked twice is listed twice, and the newest entry becomes the current one.
  EXPECT_EQ(ComboItems(Candidates()), (QStringList{"scan.jpg", "scan.jpg"}));
  EXPECT_EQ(Candidates()->currentIndex(), 1);
  EXPECT_EQ(form_->State().Candidates(), (QStringList{picked, picked})) << "full paths";

  Click("BtnSearchCover");  // cancelled: nothing changes
  EXPECT_EQ(Candidates()->count(), 2);
}

TEST_F(MainFormTest, PickedPictureThatCannotBeDecodedShowsTheErrorAndStaysListed) {
  dir_.Write(QStringLiteral("front.jpg"), JpegBytes(20, 20));
  TTempDir elsewhere;
  const QString broken = elsewhere.Write(QStringLiteral("broken.png"), "PNG? no");
  const QString gif = elsewhere.Write(QStringLiteral("anim.gif"), "GIF89a");
  Open({dir_.Path()});
  const QString label = DimensionsText();
  dialogs_.PictureAnswers = {broken, gif};
  Click("BtnSearchCover");
  Click("BtnSearchCover");
  EXPECT_EQ(dialogs_.Texts("standard-error").size(), 2);
  // front.jpg from the folder plus the two picked files; the last one is current though neither
  // could be shown.
  EXPECT_EQ(Candidates()->count(), 3);
  EXPECT_EQ(Candidates()->currentText(), QStringLiteral("anim.gif"));
  EXPECT_EQ(DimensionsText(), label) << "preview and label keep their content";
  EXPECT_EQ(CoverImage()->Image().size(), QSize(20, 20));
}

TEST_F(MainFormTest, PickingACandidateWhoseFileIsGoneWarnsAndEmptiesTheLabel) {
  const QString front = dir_.Write(QStringLiteral("front.jpg"), JpegBytes(20, 20));
  dir_.Write(QStringLiteral("other.jpg"), JpegBytes(30, 30));
  Open({dir_.Path()});
  const int index = Candidates()->currentIndex();
  ASSERT_EQ(Candidates()->currentText(), QStringLiteral("front.jpg"));
  ASSERT_TRUE(QFile::remove(front));
  // The index does not change, so it is the activated signal that makes the window look for the
  // file again.
  Pick(Candidates(), index);
  EXPECT_EQ(dialogs_.Texts("error"), QStringList{"Ups, die Datei ist nicht mehr da..."});
  EXPECT_TRUE(DimensionsText().isEmpty());
  EXPECT_EQ(Candidates()->count(), 2);
  EXPECT_EQ(Candidates()->currentIndex(), index);
  EXPECT_EQ(CoverImage()->Image().size(), QSize(20, 20)) << "the preview keeps its picture";
}

// Pictures are decoded by what they are, whatever their name or MIME type
// says: a PNG saved as folder.jpg is previewed and measured, and a PNG
// labelled image/jpeg in a tag is shown.
TEST_F(MainFormTest, PicturesAreShownByTheirContent) {
  dir_.Write(QStringLiteral("folder.jpg"), PngBytes(60, 45));
  dir_.Write(QStringLiteral("a.mp3"),
             TaggedMp3("A", "T", "L", {{3, "image/jpeg", QStringLiteral("Front"), PngBytes(20, 30)}}));
  Open({dir_.Path()});
  EXPECT_EQ(Candidates()->currentText(), QStringLiteral("folder.jpg"));
  EXPECT_EQ(CoverImage()->Image().size(), QSize(60, 45));
  EXPECT_EQ(DimensionsText(), QStringLiteral("Größe des gewählten Bildes: 60x45"));
  // The tag's picture is shown for a selected row, so the row has to be clicked first.
  ClickRow(0);
  EXPECT_EQ(TagImage()->Image().size(), QSize(20, 30));
  EXPECT_TRUE(dialogs_.Calls.empty());
}

// ---- embedded pictures viewer ----

TEST_F(MainFormTest, ViewerListsThePictureFramesOfTheSelectedFile) {
  const QByteArray front = JpegBytes(50, 40);
  const QByteArray back = PngBytes(20, 30);
  // Picture types 3 and 4 are front and back cover. 33 lies beyond 20, the last type ID3v2
  // defines, and is listed as Other.
  dir_.Write(QStringLiteral("1.mp3"), TaggedMp3("A", "With pictures", "L",
                                                {{3, "image/jpeg", QStringLiteral("Front"), front},
                                                 {4, "image/png", QString(), back},
                                                 {33, "image/png", QStringLiteral("odd"), back}}));
  dir_.Write(QStringLiteral("2.mp3"), TaggedMp3("A", "No pictures", "L"));
  Open({dir_.Path()});
  EXPECT_EQ(Existing()->count(), 0);
  EXPECT_TRUE(TagImage()->isVisible());
  EXPECT_FALSE(TagImage()->HasPicture());
  const int withPictures = static_cast<int>(Column(1).indexOf(QStringLiteral("With pictures")));
  const int without = 1 - withPictures;

  ClickRow(withPictures);
  // An entry is the type in brackets, a blank and the description, so an empty description leaves
  // a trailing blank.
  EXPECT_EQ(ComboItems(Existing()), (QStringList{"[Cover (front)] Front", "[Cover (back)] ", "[Other] odd"}));
  EXPECT_EQ(Existing()->currentIndex(), 0);
  EXPECT_TRUE(TagImage()->isVisible());
  EXPECT_EQ(TagImage()->Image().size(), QSize(50, 40));

  Pick(Existing(), 1);
  EXPECT_EQ(TagImage()->Image().size(), QSize(20, 30));

  ClickRow(without);
  EXPECT_EQ(Existing()->count(), 0);
  EXPECT_EQ(Existing()->currentIndex(), -1);
  // Hidden now, while before any selection the box was visible and empty.
  EXPECT_FALSE(TagImage()->isVisible());

  // Control adds this row to the one already selected, so two rows are selected and the viewer
  // follows the newer.
  ClickRow(withPictures, Qt::ControlModifier);
  EXPECT_EQ(Existing()->count(), 3) << "the row that became selected last is shown";
  EXPECT_TRUE(TagImage()->isVisible());
  // A change that only deselects must not clear the viewer; the row with pictures stays selected.
  ClickRow(without, Qt::ControlModifier);  // releases that row's selection: nothing changes
  EXPECT_EQ(Existing()->count(), 3);
  EXPECT_TRUE(dialogs_.Calls.empty());
}

TEST_F(MainFormTest, ViewerKeepsThePreviousFileWhenTheSelectedOneIsGone) {
  dir_.Write(QStringLiteral("1.mp3"), TaggedMp3("A", "Kept", "L", {{3, "image/jpeg", QStringLiteral("F"), JpegBytes(8, 8)}}));
  const QString gone = dir_.Write(QStringLiteral("2.mp3"), TaggedMp3("A", "Gone", "L"));
  Open({dir_.Path()});
  const int kept = static_cast<int>(Column(1).indexOf(QStringLiteral("Kept")));
  ClickRow(kept);
  ASSERT_EQ(Existing()->count(), 1);
  ASSERT_TRUE(QFile::remove(gone));
  // The click goes to the missing file's row, but the viewer goes on showing the entries of the
  // file before it, without clearing them.
  ClickRow(1 - kept);
  EXPECT_EQ(ComboItems(Existing()), QStringList{"[Cover (front)] F"});
  EXPECT_TRUE(TagImage()->HasPicture());
}

TEST_F(MainFormTest, LibraryErrorsGoToTheErrorBoxWhileTheWindowLives) {
  Open({});
  ReportError(QStringLiteral("boom"));
  EXPECT_EQ(dialogs_.Texts("library-error"), QStringList{"boom"});
  // dialogs_ belongs to the fixture and outlives the window, so the record can still be read;
  // TearDown then resets an empty pointer, which does nothing.
  form_.reset();
  ReportError(QStringLiteral("after"));  // the window's box is gone with the window
  EXPECT_EQ(dialogs_.Texts("library-error"), QStringList{"boom"});
}

}  // namespace
}  // namespace jz::test
