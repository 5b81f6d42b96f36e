/*
 * Turns the error values that core reports into the English sentences the command line prints. A
 * job report is worded through its failures, and a failure through the errors it carries. The text
 * is picked by the error's kind: first among the kinds with a wording of their own, then among
 * those of the picture decoders. The number and text fields have no fixed meaning across kinds, so
 * a case must read them in the order in which the code that raised the error filled them in.
 * Nothing is kept between calls.
 */
#include "cli/error_texts.h"

#include "base/file_names.h"
#include "base/stop_signals.h"
#include "folder/file_job.h"
#include "online/cover_downloader.h"

#include <QStringList>

#include <cerrno>

namespace jz::cli {
namespace {

// The argument must be UTF-8. Besides the literals here, the text constants of the downloader pass
// through it.
QString Text(const char* text) { return QString::fromUtf8(text); }

// The error carries the entry type as a bare number, which is cast back here. Other, and a number
// that no enumerator has, fall out of the switch to "something". The results are plain ASCII
// literals, so the caller may wrap them as Latin-1 without copying.
const char* EntryTypeName(qint64 type) {
  switch (static_cast<TEntryType>(type)) {
    case TEntryType::Folder: return "a folder";
    case TEntryType::Fifo: return "a FIFO";
    case TEntryType::Device: return "a device";
    case TEntryType::Socket: return "a socket";
    case TEntryType::Other: break;
  }
  return "something";
}

// Two wordings only: a number other than that of ThisMachine reads as a loopback or private
// address, so a new enumerator would need its own branch.
QString LocalHostText(qint64 local) {
  return static_cast<TLocalHost>(local) == TLocalHost::ThisMachine ? Text("its host is this machine")
                                                                   : Text("its host is a loopback or private address");
}

// The server's status line, or the status when it sent none.
QString StatusLine(const TCoreError& e) {
  // With an empty status line and the number 404 this gives "HTTP status 404".
  return e.System.isEmpty() ? Text("HTTP status %1").arg(e.Number) : e.System;
}

// The system's text for a failure it named; the limit on file sizes by name.
QString SystemText(const TCoreError& e) {
  // Tested before the system's own text, so that the size limit reads the same whatever text came
  // with the error.
  if (e.SystemError == EFBIG) return Text("file too large (file size limit)");
  if (!e.System.isEmpty()) return e.System;
  // Last resort, so that the reason is never blank: error number 5 without a text gives "system
  // error 5".
  return Text("system error %1").arg(e.SystemError);
}

// A decoder's own detail, without the file.
QString DecoderDetail(const TCoreError& e) {
  // An empty result tells Worded that the kind is not a decoder's, so a new decoder kind needs a
  // case here to be shown at all. The two library kinds pass on the library's own message.
  switch (e.Kind) {
    case TErrorKind::PictureEmpty: return Text("empty file");
    case TErrorKind::PictureOutOfMemory: return Text("out of memory");
    case TErrorKind::PictureFormatUnknown: return Text("unknown format");
    case TErrorKind::JpegLibrary: return e.System;
    case TErrorKind::JpegTooManyScans: return Text("more than %1 scans").arg(e.Number);
    case TErrorKind::JpegNoScanlines: return Text("no scanline data");
    case TErrorKind::NotPng: return Text("not a PNG file");
    case TErrorKind::PngLibrary: return e.System;
    case TErrorKind::PngPixelLayout: return Text("unexpected pixel layout");
    case TErrorKind::NotBitmap: return Text("not a bitmap file");
    case TErrorKind::BitmapHeaderSize: return Text("unknown bitmap header size %1").arg(e.Number);
    case TErrorKind::BitmapHeaderTruncated: return Text("bitmap header truncated");
    case TErrorKind::BitmapPlanes: return Text("bitmap with %1 planes").arg(e.Number);
    case TErrorKind::BitmapEmbeddedPicture: return Text("bitmaps with embedded JPEG or PNG data are not supported");
    case TErrorKind::BitmapCompression: return Text("unknown bitmap compression %1").arg(e.Number);
    case TErrorKind::BitmapBitDepth: return Text("unsupported bit depth %1").arg(e.Number);
    case TErrorKind::BitmapCompressionDepth:
      // Number is the compression and Number2 the bit depth: 1 and 24 give "compression 1 with 24
      // bits per pixel".
      return Text("compression %1 with %2 bits per pixel").arg(e.Number).arg(e.Number2);
    case TErrorKind::BitmapHeight: return Text("invalid bitmap height");
    case TErrorKind::BitmapTopDownRle: return Text("top-down run-length bitmap");
    case TErrorKind::PictureSizeUnsupported: return Text("picture size %1x%2 not supported").arg(e.Number).arg(e.Number2);
    case TErrorKind::BitmapMasksPastEnd: return Text("colour masks past the end");
    case TErrorKind::BitmapMaskTooWide: return Text("colour mask wider than the pixel");
    case TErrorKind::BitmapMasksInvalid: return Text("invalid colour masks");
    case TErrorKind::BitmapPaletteTooLarge: return Text("too many palette entries (%1)").arg(e.Number);
    case TErrorKind::BitmapPalettePastEnd: return Text("palette past the end of the file");
    case TErrorKind::BitmapPixelsPastEnd: return Text("pixel data offset past the end of the file");
    case TErrorKind::BitmapPixelsTruncated: return Text("pixel data truncated");
    case TErrorKind::BitmapRunEndsEarly: return Text("run-length data ends early");
    case TErrorKind::BitmapRunPastRow: return Text("run past the row end");
    case TErrorKind::BitmapMovePastPicture: return Text("move past the picture");
    default: break;
  }
  return {};
}

// Kinds with a full wording return from the switch; the rest leave it through the default and are
// tried as decoder kinds below. The result is empty when neither switch knows the kind.
QString Worded(const TCoreError& e) {
  switch (e.Kind) {
    case TErrorKind::PlaylistNameNotSupported: return Text("Not a playlist file name (.m3u or .m3u8): %1").arg(e.Path);
    case TErrorKind::PlaylistTargetNotRegular:
      // Both values go into one arg() call, which fills the markers in a single pass. In chained
      // calls, a path that itself holds "%2" would have that part replaced by the next value.
      return Text("Cannot write %1: it is %2, not a regular file; left as it is")
          .arg(e.Path, QLatin1String(EntryTypeName(e.Number)));
    case TErrorKind::PlaylistTargetDanglingLink:
      return Text("Cannot write %1: it is a symbolic link that points at no file; left as it is").arg(e.Path);
    case TErrorKind::PlaylistNotCreated: return Text("Cannot create %1: %2").arg(e.Path, e.System);
    case TErrorKind::PlaylistNotWritten: return Text("Cannot write %1: %2").arg(e.Path, e.System);
    case TErrorKind::PlaylistEntryLineBreak:
      return Text("%1: the path holds a line break and cannot be one playlist line; left out").arg(e.Path);
    case TErrorKind::PlaylistEntryNotUtf8:
      return Text("%1: the file name is not valid UTF-8 and cannot be written into an .m3u8 playlist; left out")
          .arg(e.Path);

    case TErrorKind::DownloadTargetIsLink:
      return Text("Cannot write file \"%1\": a symbolic link is in its place (not written through, left as it is)")
          .arg(e.Path);
    case TErrorKind::DownloadTargetNotRegular:
      return Text("Cannot write file \"%1\": not a regular file (left as it is)").arg(e.Path);
    case TErrorKind::DownloadNotWritten: return Text("Cannot write file \"%1\": %2").arg(e.Path, e.System);

    case TErrorKind::HttpClientNotCreated: return Text("The HTTP client could not be created.");
    case TErrorKind::AddressNotHttp: return Text("Address refused, only http and https are fetched: %1").arg(e.Path);
    case TErrorKind::AddressHasControl:
      return Text("Address refused, it holds a space, a line break or another control or non-ASCII character: %1")
          .arg(e.Path);
    case TErrorKind::AddressHasUserInfo:
      return Text("Address refused, it holds a user name or password before the host: %1").arg(e.Path);
    case TErrorKind::AddressIsLocal: return Text("Address refused, %1: %2").arg(LocalHostText(e.Number), e.Path);
    case TErrorKind::RedirectIsLocal: return Text("Redirect refused, %1: %2").arg(LocalHostText(e.Number), e.Path);
    // The address goes in last: a later arg() could take a percent escape in it, such as %1F, for
    // a place marker.
    case TErrorKind::TooManyRedirects: return Text("Too many redirects: more than %1, the last to %2").arg(e.Number).arg(e.Path);
    // Reads on from the status line: an empty one with the number 302 gives "HTTP status 302
    // without a Location".
    case TErrorKind::RedirectWithoutLocation: return StatusLine(e) + Text(" without a Location");
    case TErrorKind::HttpStatus: return StatusLine(e);
    case TErrorKind::AnswerTooLarge: return Text("The answer is larger than %1 bytes.").arg(e.Number);
    case TErrorKind::ReadTimeout: return Text("Read timed out: no data for %1 ms.").arg(e.Number);
    case TErrorKind::DeadlineExceeded:
      return Text("Operation timed out after %1 milliseconds (redirects included).").arg(e.Number);
    case TErrorKind::TransferFailed:
      return e.System.isEmpty() ? Text("The request to %1 failed (libcurl error %2).").arg(e.Path).arg(e.Number) : e.System;
    case TErrorKind::TransferCancelled: return Text("Cancelled.");

    case TErrorKind::AnswerTooDeep: return Text("The answer is nested deeper than %1 levels.").arg(e.Number);
    // The position is turned into a string first because the arg() form that fills several markers
    // in one pass takes strings only.
    case TErrorKind::AnswerNotJson: return Text("The answer is not valid JSON (%1 at byte %2).").arg(e.System, QString::number(e.Number));
    case TErrorKind::AnswerNotObject: return Text("The answer is not a JSON object.");
    case TErrorKind::MissingApiKey:
      return Text("No valid last.fm API key is set (32 characters 0-9 and a-f). Set it in the environment variable "
                  "JACKETIZER_LASTFM_API_KEY or as apiKey in the section [lastfm] of "
                  "$XDG_CONFIG_HOME/jacketizer/jacketizer.ini (else ~/.config/jacketizer/jacketizer.ini).");
    // This kind and the next keep their German text. IsVerbatimGermanKind lists the same two and
    // must be changed along with them.
    case TErrorKind::NoCoverUrl: return Text(kNoCoverUrlText);
    case TErrorKind::UnknownPictureType: return Text(kUnknownPictureTypeText);

    case TErrorKind::PictureExtensionUnknown: return Text("Unknown picture file extension (%1)").arg(e.System);
    case TErrorKind::PictureNotRegular: return Text("\"%1\" is not a picture file.").arg(e.Path);
    case TErrorKind::PictureNotReadable:
      // A missing file gets fixed words whatever text came with it. Otherwise the error's own text
      // is used, and SystemText only when that is empty: error number 13 without a text gives
      // "(system error 13)".
      return Text("The picture file \"%1\" cannot be read (%2).")
          .arg(e.Path, e.SystemError == ENOENT ? Text("file not found") : e.System.isEmpty() ? SystemText(e) : e.System);
    case TErrorKind::PictureFileTooLarge: return Text("The picture file \"%1\" is too large.").arg(e.Path);

    case TErrorKind::EncodeNothing: return Text("%1: no picture to save").arg(e.Format);
    case TErrorKind::EncodeOutOfMemory: return Text("%1: out of memory").arg(e.Format);
    case TErrorKind::EncodeLibrary: return Text("%1: %2").arg(e.Format, e.System);
    case TErrorKind::ScaleToNothing:
      // The first two numbers are the picture's size, the last two the size asked for: 3000, 4,
      // 300 and 0 read "The picture (3000x4) cannot be shrunk to 300x0".
      return Text("The picture (%1x%2) cannot be shrunk to %3x%4: one side would be 0 pixels long.")
          .arg(e.Number)
          .arg(e.Number2)
          .arg(e.Number3)
          .arg(e.Number4);
    case TErrorKind::ScaledTooLarge: return Text("The scaled picture would be too large (%1x%2).").arg(e.Number).arg(e.Number2);
    case TErrorKind::ScaleIncomplete: return Text("The picture is incomplete.");

    case TErrorKind::TagReadWithoutPictures: return Text("the tag was read without its picture bodies");
    case TErrorKind::TagEndBeyondFile:
      return Text("the tag's declared end (byte %1) lies beyond the end of the file (%2 bytes)")
          .arg(e.Number)
          .arg(e.Number2);
    case TErrorKind::TagReadFailed:
      // The numbers are swapped against the sentence: Number is the offset and Number2 the code.
      // Number 128 with Number2 3 reads "code 3 at offset 128".
      return Text("the tag could not be read: the read ended with code %1 at offset %2").arg(e.Number2).arg(e.Number);
    case TErrorKind::TagPaddingNotZero:
      // Number2 is the count, and also picks singular or plural; Number is the offset. With
      // Number2 1 and Number 2048 the text says "1 non-zero byte at offset 2048".
      return Text("the tag's padding holds %1 non-zero %2 at offset %3 (data this program does not read); "
                  "not written over")
          .arg(e.Number2)
          .arg(e.Number2 == 1 ? Text("byte") : Text("bytes"))
          .arg(e.Number);
    case TErrorKind::TagNotReadFromFile: return Text("this tag was not read from this file");
    case TErrorKind::TagNotReadCleanly: return Text("the tag was not read cleanly");
    // The code is in Number2, as for TagReadFailed; Number is not shown.
    case TErrorKind::TagReadEndedWithCode: return Text("the read ended with code %1").arg(e.Number2);
    case TErrorKind::TagFileChanged: return Text("the file changed since it was read");
    // For these four kinds the error's own text wins, even when the error number is EFBIG.
    // TagWriteFailed below goes straight to SystemText instead, where the file size limit is named
    // first.
    case TErrorKind::TagFileNotOpened:
    case TErrorKind::FileNotOpened:
    case TErrorKind::TagTempFileFailed:
    case TErrorKind::JournalNotWritten: return e.System.isEmpty() ? SystemText(e) : e.System;
    case TErrorKind::TagWriteFailed: return SystemText(e);
    case TErrorKind::TagWriteLeftToRecovery:
      return Text("%1; the interrupted write is finished at the next start").arg(SystemText(e));
    case TErrorKind::JobStopped:
      // Number holds the signal that stopped the job, not an error number.
      return Text("not done: the job was stopped by %1").arg(QLatin1String(SignalName(static_cast<int>(e.Number))));
    case TErrorKind::FileNotFound: return Text("file not found");
    case TErrorKind::FileNotRegular: return Text("not a regular file");
    case TErrorKind::FrameTooLarge:
      // System holds the frame's name here, not a system message. Number is the frame's size,
      // Number2 the limit and Number3 the minor version: "PIC", 20000000, 16777215 and 2 speak of
      // a version 2.2 frame that can hold 16777215 bytes.
      return Text("The frame %1 holds %2 bytes, more than the %3 bytes that the size field of a version 2.%4 frame "
                  "can hold. The tag was not written.")
          .arg(e.System)
          .arg(e.Number)
          .arg(e.Number2)
          .arg(e.Number3);
    case TErrorKind::TagTooLarge:
      return Text("The tag would be %1 bytes large, more than the %2 bytes that the size field of an ID3v2 tag can "
                  "hold. The tag was not written.")
          .arg(e.Number)
          .arg(e.Number2);
    case TErrorKind::DeviceNotSeekable: return Text("A tag can only be written to a device that can seek.");
    case TErrorKind::TooManyFrames:
      return Text("The ID3v2 tag holds more than %1 frames; the rest is not read").arg(e.Number);
    case TErrorKind::FrameSizeTooSmall:
      return Text("Frame %1: its size (%2) is smaller than its group and data length bytes").arg(e.System).arg(e.Number);
    case TErrorKind::TagOutOfMemory:
      // Number says what was being read: 1 stands for the frames, everything else for the tag as a
      // whole.
      return e.Number == 1 ? Text("Out of memory while reading the ID3v2 frames")
                           : Text("Out of memory while reading the ID3v2 tag");
    case TErrorKind::TagUnknownError:
      // Number says which step failed. Every branch of this inner switch returns, the default
      // included, so control cannot run on into the next kind.
      switch (e.Number) {
        case 1: return Text("Unknown error while reading the ID3v2 tag header");
        case 2: return Text("Unknown error while writing the tag.");
        case 3: return Text("Unknown error while reading the ID3v1 tag");
        case 4: return Text("Unknown error while reading the ID3v2 frames");
        default: return Text("Unknown error while reading the ID3v2 tag");
      }
    case TErrorKind::UnexpectedError: return e.System.isEmpty() ? Text("unknown error") : e.System;
    default: break;
  }
  // The decoders' kinds: the detail, and the file when there is one.
  const QString detail = DecoderDetail(e);
  // Neither switch knew the kind. The empty text goes back to EnglishError as it is, so a kind
  // added to core shows no reason until it gets a case in one of them.
  if (detail.isEmpty()) return {};
  if (e.Path.isEmpty()) return detail;
  // For the kind NotPng with the path a.png and the format PNG: The file "a.png" is not a valid
  // PNG picture: not a PNG file.
  return Text("The file \"%1\" is not a valid %2 picture: %3").arg(e.Path, e.Format, detail);
}

}  // namespace

// Must name exactly the kinds whose case in Worded returns one of the downloader's German
// constants.
bool IsVerbatimGermanKind(TErrorKind kind) {
  return kind == TErrorKind::NoCoverUrl || kind == TErrorKind::UnknownPictureType;
}

// The source is put before whatever Worded returns, so the sentences themselves need not name it.
QString EnglishError(const TCoreError& error) {
  const QString text = Worded(error);
  // A request of a named source says which.
  return error.Source.isEmpty() ? text : error.Source + QStringLiteral(": ") + text;
}

QString FailureReason(const TFileFailure& failure) {
  // The result code is described only when core named no reason, since the named reason is the
  // more exact one.
  QString text = failure.Reason.IsError() ? EnglishError(failure.Reason) : DescribeResultCode(failure.Code);
  // The problem is added to the reason and does not replace it: a changed file whose write failed
  // with "Permission denied" reads "the file changed since it was read: Permission denied".
  if (failure.Problem.IsError()) text += QStringLiteral(": ") + EnglishError(failure.Problem);
  return text;
}

QString DescribeFailures(const TFileJobReport& report) {
  QStringList lines;
  for (const TFileFailure& failure : report.Failed) {
    // The path is made displayable first, because a file name may hold bytes that are not valid
    // text.
    lines.append(DisplayFileName(failure.Path) + QStringLiteral(": ") + FailureReason(failure));
  }
  // Joined, not terminated: there is no line break after the last line, so the caller adds one if
  // it needs it.
  return lines.join(u'\n');
}

}  // namespace jz::cli
