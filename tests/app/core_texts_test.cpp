/*
 * Checks that the result codes and errors reported by core become German text for the window. Two
 * loops go through the numeric values of the codes and kinds, so a new one is tested without being
 * listed here. A parameterised table then pins exact sentences for chosen errors, and the last
 * tests follow such texts into the warning that JobWarning builds from a job's report. Those
 * reports are filled by hand, except in the final test, where a real job runs on files in a
 * temporary folder.
 */
#include "app/core_texts.h"

#include "base/safe_file.h"
#include "folder/file_job.h"
#include "support/audio_fixture.h"
#include "support/id3_builder.h"
#include "support/temp_dir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

#include <string>

namespace jz::test {
namespace {

// Every result code that core names has a German reason in the window. A new
// code gets an English text in core; without a German one this test fails.
TEST(CoreTextsTest, EveryResultCodeThatCoreNamesHasAGermanReason) {
  // Counts the codes that have a German text, so that the loop can't pass merely because neither
  // side names anything.
  int named = 0;
  // Goes by number, not by a list of codes, so a new code up to 255 is covered without a change
  // here.
  for (int value = 0; value < 256; ++value) {
    const auto code = static_cast<TResultCode>(value);
    const QString english = DescribeResultCode(code);
    // Core's numbered fallback is the sign that it has no name for a value. This literal must
    // match that wording exactly: if core phrased it differently, each unnamed value would count
    // as named and fail below.
    const bool coreNamesIt = english != QStringLiteral("error code %1").arg(value);
    const std::optional<QString> german = GermanResultText(code);
    // Compares both ways: a named code without a German text fails, and so does a German text for
    // a value that core doesn't name.
    EXPECT_EQ(german.has_value(), coreNamesIt) << "code " << value << ": " << english.toStdString();
    if (!german) continue;
    ++named;
    // Catches an English text handed through unchanged, which the check for a value would accept.
    EXPECT_NE(*german, english) << value;
    EXPECT_FALSE(german->isEmpty()) << value;
  }
  // 0 to 19 are 20 values, and without 5 that leaves 19. It is a lower bound, so added codes don't
  // break it.
  EXPECT_GE(named, 19) << "codes 0 to 19 less the unused 5";
  // GermanResultText reports an unnamed code as no value, while ResultCodeText is expected to fall
  // back to a numbered text, here for 200.
  EXPECT_EQ(ResultCodeText(200), QStringLiteral("Fehlercode 200"));
}

// A sample of every kind with each argument set; the outside texts are ones
// the window knows (a system text in the system's German, libjpeg's and
// libpng's own messages).
TCoreError Sample(TErrorKind kind) {
  // The path ends up in the German sentences that HasEnglishWord scans, so its lower-case words
  // (m, front, jpg) must stay out of that word list.
  TCoreError e(kind, QStringLiteral("/m/Mein Album/front.jpg"));
  e.System = QStringLiteral("Zugriff verweigert");
  e.Format = QStringLiteral("JPEG");
  // Four different numbers, so that a text with several arguments has a distinct value for each.
  e.WithNumber(7, 8, 9, 10);
  e.SystemError = EACCES;
  // For the library kinds System holds the library's own English message, which has to be
  // translated. Passed through as it is, each of the three would be caught by HasEnglishWord:
  // "end", "error" and "memory" are in its list.
  if (kind == TErrorKind::JpegLibrary) e.System = QStringLiteral("Premature end of JPEG file");
  if (kind == TErrorKind::PngLibrary) e.System = QStringLiteral("IDAT: CRC error");
  if (kind == TErrorKind::EncodeLibrary) e.System = QStringLiteral("Insufficient memory (case 4)");
  return e;
}

// English words that a German text of the window never holds (lower-case
// words only: German nouns are capitalised).
bool HasEnglishWord(const QString& text) {
  // A word that is also lower-case German must not be added: "in", "an" or "die" would make
  // correct German texts fail.
  static const QStringList kEnglish = {"the", "not", "cannot", "could", "is", "are", "of", "to", "with", "without",
                                       "failed", "error", "refused", "address", "answer", "picture", "timed", "out",
                                       "past", "end", "data", "too", "many", "invalid", "unknown", "unsupported",
                                       "empty", "memory", "file", "and", "or", "by", "for", "from", "at", "than"};
  // Takes whole lower-case words only, so "Daten" yields nothing and "data" is found only when it
  // stands alone. Without the Unicode option, \b treats an umlaut or ß as a word boundary:
  // "größer" is seen as "gr" and "er". A new entry in the list must not equal such a fragment.
  static const QRegularExpression word(QStringLiteral("\\b[a-z]+\\b"));
  for (auto it = word.globalMatch(text); it.hasNext();) {
    if (kEnglish.contains(it.next().captured())) return true;
  }
  return false;
}

// Every error kind that core reports has a German text in the window: a new
// kind without one fails here.
TEST(CoreTextsTest, EveryErrorKindHasAGermanText) {
  // Relies on the kinds being numbered from 0 without gaps up to kErrorKindCount.
  for (int value = 0; value < kErrorKindCount; ++value) {
    const auto kind = static_cast<TErrorKind>(value);
    const QString german = GermanError(Sample(kind));
    // Needs its own check, because HasEnglishWord finds nothing in an empty text and would let it
    // pass.
    EXPECT_FALSE(german.isEmpty()) << "kind " << value;
    EXPECT_FALSE(HasEnglishWord(german)) << "kind " << value << ": " << german.toStdString();
    // A source's request names the source first.
    TCoreError fromSource = Sample(kind);
    // Differs from the first sample in Source alone, so the prefix must be the whole difference
    // between the two texts.
    fromSource.Source = QStringLiteral("MusicBrainz");
    EXPECT_EQ(GermanError(fromSource), QStringLiteral("MusicBrainz: ") + german) << value;
  }
  // Past the last kind there is none (the loop above reaches the end).
  EXPECT_TRUE(GermanError(TCoreError(static_cast<TErrorKind>(kErrorKindCount))).isEmpty());
  // An error that was never set gives no text, so an empty result can't be mistaken for a reason.
  EXPECT_TRUE(GermanError(TCoreError()).isEmpty());
}

// One row of the table. Name becomes the end of the test's name, so googletest needs it to be
// unique and made of letters and digits. German is the complete expected sentence in UTF-8.
struct TGermanCase {
  const char* Name;
  TCoreError Error;
  const char* German;
};

// Carries no state of its own; it only hands the rows to the test body, which runs once for each.
class GermanErrorTest : public ::testing::TestWithParam<TGermanCase> {};

TEST_P(GermanErrorTest, KindsBecomeGermanWithTheirArguments) {
  // Compares the whole sentence, so a change of wording in GermanError needs the same change in
  // its row. This also pins how arguments are inserted: in "/m/100%2.m3u" the "%2" belongs to the
  // path, and a chained arg() call would replace it with the reason "x".
  EXPECT_EQ(GermanError(GetParam().Error), QString::fromUtf8(GetParam().German));
}

// Starts a row's error; the chained With calls then set just the fields that the row is about. The
// path stays empty for kinds whose sentence names none.
TCoreError E(TErrorKind kind, const char* path = "") { return TCoreError(kind, QString::fromUtf8(path)); }

// The playlist rows fix which reason wins. A known errno such as EACCES gives its German text and
// drops the English System text. An unknown one, EXDEV, shows the System text after
// "Systemfehler:", but with a stage it shows the number and the German step instead; 18 is EXDEV's
// value on Linux. Without an errno, System is shown as it is unless a stage is set. In
// ScaleToNothing, 1000x1 fitted into 300x300 shrinks by 0.3, which leaves a height of 0.3, so 0
// pixels.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GermanErrorTest,
    ::testing::Values(
        TGermanCase{"PlaylistNotCreated",
                    E(TErrorKind::PlaylistNotCreated, "/m/list.m3u").WithErrno(EACCES).WithSystem(
                        QStringLiteral("creating the temporary file: Permission denied")),
                    "/m/list.m3u kann nicht angelegt werden: Zugriff verweigert"},
        TGermanCase{"UnknownSystemErrorIsFramed",
                    E(TErrorKind::PlaylistNotWritten, "/m/list.m3u").WithErrno(EXDEV).WithSystem(QStringLiteral("Invalid cross-device link")),
                    "/m/list.m3u kann nicht geschrieben werden: Systemfehler: Invalid cross-device link"},
        TGermanCase{"PlaylistNotWritten",
                    E(TErrorKind::PlaylistNotWritten, "/m/list.m3u").WithSystem(QStringLiteral("Kein Platz")),
                    "/m/list.m3u kann nicht geschrieben werden: Kein Platz"},
        TGermanCase{"AKnownSystemErrorNeedsNoStage",
                    E(TErrorKind::PlaylistNotCreated, "/m/list.m3u")
                        .WithErrno(EACCES)
                        .WithNumber(static_cast<int>(TSafeFile::TStage::Create))
                        .WithSystem(QStringLiteral("creating the temporary file: Permission denied")),
                    "/m/list.m3u kann nicht angelegt werden: Zugriff verweigert"},
        TGermanCase{"UnknownSystemErrorWithAStepLeavesTheEnglishOut",
                    E(TErrorKind::PlaylistNotWritten, "/m/list.m3u")
                        .WithErrno(EXDEV)
                        .WithNumber(static_cast<int>(TSafeFile::TStage::Rename))
                        .WithSystem(QStringLiteral("renaming the temporary file over the original: Invalid cross-device link")),
                    "/m/list.m3u kann nicht geschrieben werden: Systemfehler 18 (beim Ersetzen der Datei)"},
        TGermanCase{"PlaylistFolderNotSyncedForNoNamedReason",
                    E(TErrorKind::PlaylistNotWritten, "/m/list.m3u")
                        .WithNumber(static_cast<int>(TSafeFile::TStage::SyncFolder))
                        .WithSystem(QStringLiteral("syncing the folder: Success")),
                    "/m/list.m3u kann nicht geschrieben werden: unbekannte Ursache (beim Übertragen des Ordners auf den "
                    "Datenträger)"},
        TGermanCase{"TheTargetChangedMeanwhile",
                    E(TErrorKind::PlaylistNotWritten, "/m/list.m3u")
                        .WithNumber(static_cast<int>(TSafeFile::TStage::Changed))
                        .WithSystem(QStringLiteral("the file changed while it was rewritten")),
                    "/m/list.m3u kann nicht geschrieben werden: die Datei wurde währenddessen verändert"},
        TGermanCase{"PlaylistTargetIsAFolder",
                    E(TErrorKind::PlaylistTargetNotRegular, "/m/list.m3u").WithNumber(static_cast<int>(TEntryType::Folder)),
                    "/m/list.m3u kann nicht geschrieben werden: es ist ein Ordner, keine gewöhnliche Datei; "
                    "unverändert gelassen"},
        TGermanCase{"DownloadNotWritten", E(TErrorKind::DownloadNotWritten, "/m/front.jpg").WithErrno(EACCES),
                    "Die Datei \"/m/front.jpg\" kann nicht geschrieben werden: Zugriff verweigert"},
        TGermanCase{"DownloadDiskFull", E(TErrorKind::DownloadNotWritten, "/m/front.jpg").WithErrno(ENOSPC),
                    "Die Datei \"/m/front.jpg\" kann nicht geschrieben werden: kein Platz mehr auf dem Datenträger"},
        TGermanCase{"ReadTimeout", E(TErrorKind::ReadTimeout).WithNumber(5000),
                    "Zeitüberschreitung: 5000 ms lang keine Daten empfangen."},
        TGermanCase{"AnswerTooLarge", E(TErrorKind::AnswerTooLarge).WithNumber(1048576),
                    "Die Antwort ist größer als 1048576 Bytes."},
        TGermanCase{"StatusWithoutItsEnglishLine",
                    E(TErrorKind::HttpStatus).WithNumber(503).WithSystem(QStringLiteral("HTTP/1.1 503 Service Unavailable")),
                    "HTTP-Status 503"},
        TGermanCase{"NoConnection",
                    E(TErrorKind::TransferFailed, "http://127.0.0.1:9/x").WithNumber(7).WithSystem(
                        QStringLiteral("Failed to connect to 127.0.0.1 port 9: Connection refused")),
                    "Keine Verbindung zu http://127.0.0.1:9/x."},
        TGermanCase{"OtherLibcurlFailure",
                    E(TErrorKind::TransferFailed, "http://a.example/x").WithNumber(16).WithSystem(QStringLiteral("HTTP/2 stream error")),
                    "Die Anfrage an http://a.example/x ist fehlgeschlagen (libcurl-Fehler 16)."},
        TGermanCase{"RedirectToThisMachine",
                    E(TErrorKind::RedirectIsLocal, "http://localhost/a.jpg").WithNumber(static_cast<int>(TLocalHost::ThisMachine)),
                    "Weiterleitung abgelehnt, ihr Server ist dieser Rechner: http://localhost/a.jpg"},
        TGermanCase{"FromASource", E(TErrorKind::AnswerNotObject).WithSource(QStringLiteral("iTunes")),
                    "iTunes: Die Antwort ist kein JSON-Objekt."},
        TGermanCase{"JpegCutShort",
                    E(TErrorKind::JpegLibrary, "/m/a.jpg").WithFormat(QStringLiteral("JPEG")).WithSystem(
                        QStringLiteral("Premature end of JPEG file")),
                    "Die Datei \"/m/a.jpg\" ist kein gültiges JPEG-Bild: die Datei endet vorzeitig"},
        TGermanCase{"NotAPng", E(TErrorKind::NotPng, "/m/a.png").WithFormat(QStringLiteral("PNG")),
                    "Die Datei \"/m/a.png\" ist kein gültiges PNG-Bild: keine PNG-Datei"},
        TGermanCase{"BitmapPlanes", E(TErrorKind::BitmapPlanes, "/m/a.bmp").WithFormat(QStringLiteral("Bitmap")).WithNumber(3),
                    "Die Datei \"/m/a.bmp\" ist kein gültiges Bitmap-Bild: Bitmap mit 3 Ebenen"},
        TGermanCase{"UnknownLibraryMessage",
                    E(TErrorKind::JpegLibrary, "/m/a.jpg").WithFormat(QStringLiteral("JPEG")).WithSystem(
                        QStringLiteral("Unsupported marker type 0x12")),
                    "Die Datei \"/m/a.jpg\" ist kein gültiges JPEG-Bild: die Bilddaten sind beschädigt oder unvollständig"},
        TGermanCase{"DecoderDetailWithoutAFile", E(TErrorKind::PictureSizeUnsupported).WithNumber(70000, 2),
                    "Bildgröße 70000x2 wird nicht unterstützt"},
        TGermanCase{"ScaleToNothing", E(TErrorKind::ScaleToNothing).WithNumber(1000, 1, 300, 300),
                    "Das Bild (1000x1) lässt sich nicht auf 300x300 verkleinern: eine Seite wäre 0 Pixel lang."},
        TGermanCase{"PictureNotFound", E(TErrorKind::PictureNotReadable, "/m/front.jpg").WithErrno(ENOENT),
                    "Die Bilddatei \"/m/front.jpg\" kann nicht gelesen werden (Datei nicht gefunden)."},
        TGermanCase{"PictureNotPermitted", E(TErrorKind::PictureNotReadable, "/m/front.jpg").WithErrno(EACCES),
                    "Die Bilddatei \"/m/front.jpg\" kann nicht gelesen werden (Zugriff verweigert)."},
        TGermanCase{"PictureReadFailedWithQtsEnglish",
                    E(TErrorKind::PictureNotReadable, "/m/front.jpg").WithSystem(QStringLiteral("Read error")),
                    "Die Bilddatei \"/m/front.jpg\" kann nicht gelesen werden (Lesefehler)."},
        TGermanCase{"VerbatimText", E(TErrorKind::NoCoverUrl), "Keine Cover-URL gefunden."},
        TGermanCase{"TagTooLarge", E(TErrorKind::TagTooLarge).WithNumber(300000000, 268435465),
                    "Der Tag wäre 300000000 Bytes groß, mehr als die 268435465 Bytes, die das Größenfeld eines "
                    "ID3v2-Tags fassen kann. Der Tag wurde nicht geschrieben."},
        TGermanCase{"FrameTooLarge", E(TErrorKind::FrameTooLarge).WithSystem(QStringLiteral("PIC")).WithNumber(17000000, 16777215, 2),
                    "Der Frame PIC enthält 17000000 Bytes, mehr als die 16777215 Bytes, die das Größenfeld eines "
                    "Frames der Version 2.2 fassen kann. Der Tag wurde nicht geschrieben."},
        TGermanCase{"AnErrorsOwnTextStaysAsItIs",
                    E(TErrorKind::UnexpectedError).WithSystem(QStringLiteral("Ups, die Datei ist nicht mehr da...")),
                    "Ups, die Datei ist nicht mehr da..."},
        TGermanCase{"PercentInAnArgumentStays", E(TErrorKind::PlaylistNotCreated, "/m/100%2.m3u").WithSystem(QStringLiteral("x")),
                    "/m/100%2.m3u kann nicht angelegt werden: x"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

TEST(CoreTextsTest, TheJobWarningCountsFailuresAndFilesNotReached) {
  // The same report grows through the test, so each expectation depends on the entries pushed
  // before it.
  TFileJobReport report;
  EXPECT_FALSE(JobWarning(report).has_value()) << "no message on success";
  // The last two fields can each hold a TCoreError with the file's own reason. Both are empty
  // here, so the details show only the code's text.
  report.Failed.push_back({QStringLiteral("/m/a.mp3"), rc::CannotOpenForWrite, {}, {}});
  std::optional<TJobWarning> one = JobWarning(report);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->Text, QStringLiteral("1 Datei konnte nicht geändert werden."));
  // The details name the file without its folder.
  EXPECT_EQ(one->Details, QStringLiteral("a.mp3: ") + ResultCodeText(rc::CannotOpenForWrite));
  report.Failed.push_back({QStringLiteral("/m/b.mp3"), rc::NoAudio, {}, {}});
  // A file that was not reached has no result code, only its path, and is counted apart from the
  // failures.
  report.NotDone = {QStringLiteral("/m/c.mp3")};
  std::optional<TJobWarning> both = JobWarning(report);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->Text,
            QStringLiteral("2 Dateien konnten nicht geändert werden. Abgebrochen: 1 Datei wurde nicht bearbeitet."));
  // One line per file: two failures and one not reached.
  EXPECT_EQ(both->Details.split(u'\n').size(), 3);
  // Files not reached come after the failures.
  EXPECT_TRUE(both->Details.endsWith(QStringLiteral("c.mp3: nicht bearbeitet (abgebrochen)")));
}

TEST(CoreTextsTest, AFilesOwnReasonIsAddedInGerman) {
  TFileJobReport report;
  // The numbers are the offset and the count, in that order: from byte 200 on, 3 bytes that aren't
  // zero.
  report.Failed.push_back({QStringLiteral("/m/a.mp3"), rc::NotReadCleanly,
                           TCoreError(TErrorKind::TagPaddingNotZero, QStringLiteral("/m/a.mp3")).WithNumber(200, 3), {}});
  // Has the same code but no reason of its own, so its line must end after the code's text,
  // without empty brackets.
  report.Failed.push_back({QStringLiteral("/m/b.mp3"), rc::NotReadCleanly, {}, {}});
  // Here the reason sits in the last field, not the third; it must reach the details in the same
  // way.
  report.Failed.push_back({QStringLiteral("/m/c.mp3"), rc::WriteError, {},
                           TCoreError(TErrorKind::TagWriteFailed, QStringLiteral("/m/c.mp3")).WithErrno(ENOSPC)});
  const std::optional<TJobWarning> warning = JobWarning(report);
  ASSERT_TRUE(warning);
  // Comparing the split list also fixes the order of the lines, which follows the order in Failed.
  EXPECT_EQ(warning->Details.split(u'\n'),
            (QStringList{QStringLiteral("a.mp3: ") + ResultCodeText(rc::NotReadCleanly) +
                             QStringLiteral(" (die Füllbytes des Tags enthalten ab Byte 200 3 Bytes ungleich null "
                                            "(Daten, die dieses Programm nicht liest); nicht überschrieben)"),
                         QStringLiteral("b.mp3: ") + ResultCodeText(rc::NotReadCleanly),
                         QStringLiteral("c.mp3: ") + ResultCodeText(rc::WriteError) +
                             QStringLiteral(" (Schreiben fehlgeschlagen: kein Platz mehr auf dem Datenträger)")}));
}

// A tag that the library refuses to write over reaches the window's report
// in German, with the offset or size that the refusal names.
TEST(CoreTextsTest, ATagsRefusalReachesTheFailureReportInGermanWithItsOffset) {
  // The length 4 is passed because the literal holds a zero byte, at which QByteArray would
  // otherwise stop. Of the four bytes a, b, 0 and c, three aren't zero, which is the 3 in the
  // expected text: it counts nonzero bytes, not the stretch they cover.
  const QByteArray dirty =
      test::Mp3Bytes(TID3Builder(3).Text("TIT2", "x").Raw(QByteArray(20, '\0') + QByteArray("ab\0c", 4)).Padding(30).Build());
  // The size in an ID3v2 header leaves out the header's own 10 bytes, so a declared 100000 puts
  // the end at byte 100010, far behind the few bytes that are really there.
  const QByteArray beyond = TID3Builder(3).Text("TIT2", "x").DeclaredSize(100000).Build();
  struct Case {
    const char* name;
    QByteArray bytes;
    QString german;
  };
  // The offset and the file size are taken from the built bytes, so the expected texts stay right
  // if the builder lays out the tag differently. The search for "ab" needs that pair to occur
  // nowhere earlier in the file.
  const Case cases[] = {
      {"padding with data", dirty,
       QStringLiteral("die Füllbytes des Tags enthalten ab Byte %1 3 Bytes ungleich null (Daten, die dieses Programm "
                      "nicht liest); nicht überschrieben")
           .arg(dirty.indexOf("ab"))},
      {"declared end beyond the file", beyond,
       QStringLiteral("das angegebene Ende des Tags (Byte 100010) liegt hinter dem Ende der Datei (%1 Bytes)")
           .arg(beyond.size())},
  };
  for (const Case& c : cases) {
    // Both cases run through the same assertions, so a failure message needs the case's name to
    // tell them apart.
    SCOPED_TRACE(c.name);
    // Made anew for each case, so both can use the name a.mp3, and kept until the file has been
    // read back at the end.
    TTempDir dir;
    const QString path = dir.Write("a.mp3", c.bytes);
    TAudioFileList files;
    files.push_back(std::make_unique<TAudioFile>());
    // Only the path is set here; the refusal has to come from what the job finds in the file
    // itself.
    files.back()->FileName = path;
    const TFileJobReport report = RemovePicturesJob(files);
    // Has to stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(report.Failed.size(), 1u);
    EXPECT_EQ(report.Failed[0].Code, rc::NotReadCleanly);
    const std::optional<TJobWarning> warning = JobWarning(report);
    ASSERT_TRUE(warning);
    // The refusal's text stands in brackets after the code's text, as in the reports filled by
    // hand above.
    EXPECT_EQ(warning->Details, QStringLiteral("a.mp3: ") + ResultCodeText(rc::NotReadCleanly) + QStringLiteral(" (") +
                                    c.german + u')');
    // Reads the file again after the job: a refused tag must leave it unchanged byte for byte.
    EXPECT_EQ(TTempDir::Read(path), c.bytes) << "nothing written";
  }
}

}  // namespace
}  // namespace jz::test
