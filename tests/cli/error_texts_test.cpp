// The CLI's English for every error kind of core.
#include "cli/error_texts.h"

#include "base/safe_file.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace jz::cli {
namespace {

// Checks the sentences that EnglishError makes of core errors in two ways. A sweep over all kind
// values gives each one the same fully filled error from Sample and asks only for some text,
// without German as HasGerman judges it. A table of errors built with E then pins exact sentences,
// showing where paths, numbers and system texts end up. The tests change no shared state, so they
// can run in any order.
TCoreError Sample(TErrorKind kind) {
  // HasGerman later scans the finished sentence, inserted arguments included. The path and the
  // texts set here must therefore hold none of its words or umlauts, or a correct English text
  // would fail.
  TCoreError e(kind, QStringLiteral("/m/My Album/front.jpg"));
  // Some kinds are worded by this text alone, as the UnexpectedError row of the table shows with
  // "std::bad_alloc". It is filled so that such a kind doesn't come out empty in the sweep.
  e.System = QStringLiteral("Permission denied");
  e.Format = QStringLiteral("JPEG");
  // Kinds read these numbers differently: as a byte count, a signal, or an enum value such as
  // TEntryType. The sweep's sentences may thus make little sense, and only the table checks how
  // numbers are worded.
  e.WithNumber(7, 8, 9, 10);
  e.SystemError = EACCES;
  return e;
}

// Words and letters of the window's German that the CLI's English never holds.
bool HasGerman(const QString& text) {
  // The comparison is by whole word and exact case: "Bild" is found, "Bildtyp" is not. An English
  // sentence using "die" would count as German, so a new entry here should not also be an English
  // word.
  static const QStringList kGerman = {"der", "die", "das", "nicht", "kann", "ist", "keine", "kein", "Datei",
                                      "werden", "wurde", "und", "oder", "mit", "Bild", "Fehler"};
  // The Unicode option makes \w and \b treat umlauts as letters. Without it "für" would fall apart
  // into "f" and "r", and pieces instead of words would be looked up.
  static const QRegularExpression word(QStringLiteral("\\b\\w+\\b"), QRegularExpression::UseUnicodePropertiesOption);
  for (auto it = word.globalMatch(text); it.hasNext();) {
    if (kGerman.contains(it.next().captured())) return true;
  }
  // One umlaut or sharp s is enough, which catches German words missing from the list, such as
  // "für".
  return text.contains(QRegularExpression(QStringLiteral("[äöüÄÖÜß]")));
}

// Every error kind has an English text: a new kind without one fails here.
// Only the texts that the program words in German everywhere stay German.
TEST(ErrorTextsTest, EveryErrorKindHasAnEnglishText) {
  // Counts the kinds that skip the language check, so that their number can be pinned after the
  // loop.
  int verbatim = 0;
  // Walking the numeric values covers a new kind without an edit here, provided that the kinds are
  // numbered from 0 without gaps and kErrorKindCount grows with them.
  for (int value = 0; value < kErrorKindCount; ++value) {
    const auto kind = static_cast<TErrorKind>(value);
    const QString english = EnglishError(Sample(kind));
    // An expectation rather than an assertion, so one run reports every kind without a text. It
    // stands before the verbatim check because those kinds need a text too.
    EXPECT_FALSE(english.isEmpty()) << "kind " << value;
    if (IsVerbatimGermanKind(kind)) {
      ++verbatim;
      continue;
    }
    EXPECT_FALSE(HasGerman(english)) << "kind " << value << ": " << english.toStdString();
  }
  // Marking one more kind as verbatim would exempt it from the German check; the fixed count makes
  // that fail here until it is changed on purpose.
  EXPECT_EQ(verbatim, 2) << "\"Keine Cover-URL gefunden.\" and \"Unbekannter Bildtyp. Vorgang abgebrochen.\"";
  // The value just past the last kind must give an empty text. This shows that EnglishError
  // answers an unknown kind with nothing, which is what lets the loop's emptiness check notice a
  // forgotten one.
  EXPECT_TRUE(EnglishError(TCoreError(static_cast<TErrorKind>(kErrorKindCount))).isEmpty());
}

// One row of the table: the error to word and the whole sentence expected, compared to the last
// full stop.
struct TEnglishCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters and
  // digits, as GoogleTest requires.
  const char* Name;
  TCoreError Error;
  const char* English;
};

// Holds no state. It ties the test body to the table, so that each row runs and fails as a test of
// its own.
class EnglishErrorTest : public ::testing::TestWithParam<TEnglishCase> {};

TEST_P(EnglishErrorTest, KindsBecomeTheCliEnglishWithTheirArguments) {
  // The order of the numbers belongs to the kind. TagPaddingNotZero with (46, 3) reads "3 non-zero
  // bytes at offset 46", so the offset comes first, and a count of 1 turns "bytes" into "byte".
  // TagReadFailed with (26, 6) reads "code 6 at offset 26". Where a row sets both an errno and a
  // system text, as PlaylistNotWrittenKeepsTheStepsText does, the sentence carries the system
  // text.
  EXPECT_EQ(EnglishError(GetParam().Error), QString::fromUtf8(GetParam().English));
}

// Keeps the rows short: the path is left out for kinds without one, and the With calls are chained
// onto the result. A given path need not show up in the sentence: FileNotFound for "/m/a.mp3" is
// just "file not found".
TCoreError E(TErrorKind kind, const char* path = "") { return TCoreError(kind, QString::fromUtf8(path)); }

// The texts that scripts and tests know from earlier versions stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EnglishErrorTest,
    ::testing::Values(
        TEnglishCase{"TagPaddingNotZero", E(TErrorKind::TagPaddingNotZero, "/m/a.mp3").WithNumber(46, 3),
                     "the tag's padding holds 3 non-zero bytes at offset 46 (data this program does not read); not "
                     "written over"},
        TEnglishCase{"TagPaddingOneByte", E(TErrorKind::TagPaddingNotZero, "/m/a.mp3").WithNumber(37, 1),
                     "the tag's padding holds 1 non-zero byte at offset 37 (data this program does not read); not "
                     "written over"},
        TEnglishCase{"FrameTooLarge", E(TErrorKind::FrameTooLarge).WithSystem(QStringLiteral("PIC")).WithNumber(17000000, 16777215, 2),
                     "The frame PIC holds 17000000 bytes, more than the 16777215 bytes that the size field of a version "
                     "2.2 frame can hold. The tag was not written."},
        TEnglishCase{"TooManyFrames", E(TErrorKind::TooManyFrames).WithNumber(65536),
                     "The ID3v2 tag holds more than 65536 frames; the rest is not read"},
        TEnglishCase{"AnErrorsOwnText", E(TErrorKind::UnexpectedError).WithSystem(QStringLiteral("std::bad_alloc")),
                     "std::bad_alloc"},
        TEnglishCase{"TagEndBeyondFile", E(TErrorKind::TagEndBeyondFile, "/m/a.mp3").WithNumber(5010, 26),
                     "the tag's declared end (byte 5010) lies beyond the end of the file (26 bytes)"},
        TEnglishCase{"TagReadFailed", E(TErrorKind::TagReadFailed, "/m/a.mp3").WithNumber(26, 6),
                     "the tag could not be read: the read ended with code 6 at offset 26"},
        TEnglishCase{"TagReadEndedWithCode", E(TErrorKind::TagReadEndedWithCode, "/m/a.mp3").WithNumber(0, 12),
                     "the read ended with code 12"},
        TEnglishCase{"TagReadWithoutPictures", E(TErrorKind::TagReadWithoutPictures, "/m/a.mp3"),
                     "the tag was read without its picture bodies"},
        TEnglishCase{"TagFileChanged", E(TErrorKind::TagFileChanged, "/m/a.mp3"), "the file changed since it was read"},
        TEnglishCase{"TagWriteFailedAtTheSizeLimit", E(TErrorKind::TagWriteFailed, "/m/a.mp3").WithErrno(EFBIG),
                     "file too large (file size limit)"},
        TEnglishCase{"TagWriteLeftToRecovery", E(TErrorKind::TagWriteLeftToRecovery, "/m/a.mp3").WithErrno(ENOSPC),
                     "No space left on device; the interrupted write is finished at the next start"},
        TEnglishCase{"TagTempFileFailed",
                     E(TErrorKind::TagTempFileFailed, "/m/a.mp3").WithErrno(EACCES).WithSystem(
                         QStringLiteral("creating the temporary file: Permission denied")),
                     "creating the temporary file: Permission denied"},
        TEnglishCase{"FileNotFound", E(TErrorKind::FileNotFound, "/m/a.mp3"), "file not found"},
        TEnglishCase{"FileNotRegular", E(TErrorKind::FileNotRegular, "/m/a.mp3"), "not a regular file"},
        TEnglishCase{"FileNotOpened", E(TErrorKind::FileNotOpened, "/m/a.mp3").WithErrno(EACCES), "Permission denied"},
        TEnglishCase{"JobStopped", E(TErrorKind::JobStopped, "/m/a.mp3").WithNumber(SIGTERM),
                     "not done: the job was stopped by SIGTERM"},
        TEnglishCase{"PlaylistName", E(TErrorKind::PlaylistNameNotSupported, "/m/list.txt"),
                     "Not a playlist file name (.m3u or .m3u8): /m/list.txt"},
        TEnglishCase{"PlaylistTargetIsAFifo",
                     E(TErrorKind::PlaylistTargetNotRegular, "/m/list.m3u").WithNumber(static_cast<int>(TEntryType::Fifo)),
                     "Cannot write /m/list.m3u: it is a FIFO, not a regular file; left as it is"},
        TEnglishCase{"PlaylistDanglingLink", E(TErrorKind::PlaylistTargetDanglingLink, "/m/list.m3u"),
                     "Cannot write /m/list.m3u: it is a symbolic link that points at no file; left as it is"},
        TEnglishCase{"PlaylistNotCreated", E(TErrorKind::PlaylistNotCreated, "/m/list.m3u").WithSystem(QStringLiteral("No such file or directory")),
                     "Cannot create /m/list.m3u: No such file or directory"},
        TEnglishCase{"PlaylistNotWrittenKeepsTheStepsText",
                     E(TErrorKind::PlaylistNotWritten, "/m/list.m3u")
                         .WithErrno(EXDEV)
                         .WithNumber(static_cast<int>(TSafeFile::TStage::Rename))
                         .WithSystem(QStringLiteral("renaming the temporary file over the original: Invalid cross-device link")),
                     "Cannot write /m/list.m3u: renaming the temporary file over the original: Invalid cross-device link"},
        TEnglishCase{"EntryLineBreak", E(TErrorKind::PlaylistEntryLineBreak, "/m/a b.mp3"),
                     "/m/a b.mp3: the path holds a line break and cannot be one playlist line; left out"},
        TEnglishCase{"DownloadIsLink", E(TErrorKind::DownloadTargetIsLink, "/m/front.jpg"),
                     "Cannot write file \"/m/front.jpg\": a symbolic link is in its place (not written through, left as it is)"},
        TEnglishCase{"DownloadDiskFull", E(TErrorKind::DownloadNotWritten, "/m/front.jpg").WithSystem(QStringLiteral("No space left on device")),
                     "Cannot write file \"/m/front.jpg\": No space left on device"},
        TEnglishCase{"StatusLine", E(TErrorKind::HttpStatus).WithNumber(404).WithSystem(QStringLiteral("HTTP/1.1 404 Not Found")),
                     "HTTP/1.1 404 Not Found"},
        TEnglishCase{"StatusWithoutLine", E(TErrorKind::HttpStatus).WithNumber(503), "HTTP status 503"},
        TEnglishCase{"RedirectWithoutLocation",
                     E(TErrorKind::RedirectWithoutLocation).WithNumber(302).WithSystem(QStringLiteral("HTTP/1.1 302 Found")),
                     "HTTP/1.1 302 Found without a Location"},
        TEnglishCase{"RedirectToPrivate",
                     E(TErrorKind::RedirectIsLocal, "http://10.0.0.1/a").WithNumber(static_cast<int>(TLocalHost::PrivateAddress)),
                     "Redirect refused, its host is a loopback or private address: http://10.0.0.1/a"},
        TEnglishCase{"TooManyRedirects", E(TErrorKind::TooManyRedirects, "http://a.example/6").WithNumber(5),
                     "Too many redirects: more than 5, the last to http://a.example/6"},
        TEnglishCase{"ReadTimeout", E(TErrorKind::ReadTimeout).WithNumber(5000), "Read timed out: no data for 5000 ms."},
        TEnglishCase{"AnswerTooLarge", E(TErrorKind::AnswerTooLarge).WithNumber(1000), "The answer is larger than 1000 bytes."},
        TEnglishCase{"LibcurlsOwnWords",
                     E(TErrorKind::TransferFailed, "http://127.0.0.1:9/").WithNumber(7).WithSystem(
                         QStringLiteral("Failed to connect to 127.0.0.1 port 9: Connection refused")),
                     "Failed to connect to 127.0.0.1 port 9: Connection refused"},
        TEnglishCase{"FromASource", E(TErrorKind::ReadTimeout).WithNumber(300).WithSource(QStringLiteral("MusicBrainz")),
                     "MusicBrainz: Read timed out: no data for 300 ms."},
        TEnglishCase{"DecoderDetail", E(TErrorKind::BitmapPlanes).WithNumber(3), "bitmap with 3 planes"},
        TEnglishCase{"DecoderWithAFile",
                     E(TErrorKind::JpegLibrary, "/m/a.jpg").WithFormat(QStringLiteral("JPEG")).WithSystem(
                         QStringLiteral("Premature end of JPEG file")),
                     "The file \"/m/a.jpg\" is not a valid JPEG picture: Premature end of JPEG file"},
        TEnglishCase{"PictureNotFound", E(TErrorKind::PictureNotReadable, "/m/front.jpg").WithErrno(ENOENT),
                     "The picture file \"/m/front.jpg\" cannot be read (file not found)."},
        TEnglishCase{"PictureNotPermitted", E(TErrorKind::PictureNotReadable, "/m/front.jpg").WithErrno(EACCES),
                     "The picture file \"/m/front.jpg\" cannot be read (Permission denied)."},
        TEnglishCase{"PictureReadFailed",
                     E(TErrorKind::PictureNotReadable, "/m/front.jpg").WithSystem(QStringLiteral("Read error")),
                     "The picture file \"/m/front.jpg\" cannot be read (Read error)."},
        TEnglishCase{"VerbatimGerman", E(TErrorKind::NoCoverUrl), "Keine Cover-URL gefunden."}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

}  // namespace
}  // namespace jz::cli
