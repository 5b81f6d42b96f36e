// `info [--json] FILE...`: what the tag library reads from each file: the
// ID3v2 header and frames, the ID3v1 tag, the MPEG stream information (scanned
// from the first byte behind an ID3v2 tag) and the audio file record.
// Human-readable by default; with --json one array with an object per file
// (the format is described in docs/cli.md).

#include "audio/audio_file.h"
#include "audio/folder_scan.h"
#include "base/file_names.h"
#include "base/regular_file.h"
#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "tags/frame_ids.h"
#include "tags/id3v1_tag.h"
#include "tags/id3v2_tag.h"
#include "tags/mpeg_info.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace jz::cli {
namespace {

// What the readers found in one file.
struct TFileReport {
  QString file;
  TID3v2Tag id3v2;
  // Also carries the reason when the file could not be opened; Run picks its message on stderr
  // from it.
  TResultCode id3v2Result = 0;
  bool opened = false;  // the file could be opened for the ID3v1 tag and the MPEG scan
  TID3v1Tag id3v1;
  TResultCode id3v1Result = 0;
  TMpegInfo mpeg;
  TResultCode mpegResult = 0;
  TAudioFile record;
};

// The picture a picture frame holds; bytes points into the frame's Data.
struct TPictureReport {
  bool ok = false;
  QByteArray mime;
  quint8 type = 0;
  QString description;
  QByteArrayView bytes;
};

// Returns a report whether or not the file can be opened, so that Run can print something for each
// argument. After a failed open only file and id3v2Result are set; opened stays false, and the
// writers check it before they show the other parts.
std::unique_ptr<TFileReport> ReadFile(const QString& path) {
  auto r = std::make_unique<TFileReport>();
  r->file = path;
  // Opened first, without blocking and regular files only: a FIFO or device
  // named x.mp3 is reported, never waited on.
  QFile file;
  const TOpenOutcome opened = OpenRegularFile(file, path, QIODevice::ReadOnly);
  if (!opened.Ok()) {
    r->id3v2Result = opened.Failure == TOpenFailure::NotFound     ? rc::FileNotFound
                     : opened.Failure == TOpenFailure::NotRegular ? rc::NotRegularFile
                                                                  : rc::CannotOpen;
    return r;
  }
  // The record next: its own read of the tag is gone before the report's is made.
  r->record.LoadFile(path);
  // Must come before the MPEG scan, whose start depends on the size of this tag. It reads by path,
  // while the ID3v1 tag and the scan share the open file.
  r->id3v2Result = r->id3v2.ReadFromFile(path);
  r->opened = true;
  r->id3v1Result = r->id3v1.ReadFromStream(file);
  // Without a tag the scan starts at byte 0, with a tag size of 2048 at byte 2048; a negative size
  // counts as 0. The seek is absolute, so it does not matter where the ID3v1 read left the file.
  const qint64 audioStart = r->id3v2.Exists() ? qMax<qint64>(0, r->id3v2.TagSize()) : 0;
  if (file.seek(audioStart)) {
    r->mpegResult = r->mpeg.LoadFromStream(file);
  } else {
    // A tag that claims to reach beyond the end of the file: nothing to scan.
    r->mpegResult = rc::NoMpegFrame;
    // LoadFromStream did not run here, and WriteMpeg writes both fields even for an invalid
    // stream, so they are set by hand, with -1 for no header.
    r->mpeg.FileSize = file.size();
    r->mpeg.FirstHeaderPosition = -1;
  }
  file.close();
  return r;
}

bool IsFrameOfRow(const TID3v2Tag& tag, const TID3v2Frame& frame, TFrameRow row) {
  // The ID is asked of the tag rather than fixed here. An empty one never matches; without that
  // check a frame whose own ID is empty would pass for the row.
  const QByteArray id = tag.FrameIDFor(row);
  return !id.isEmpty() && frame.FrameID() == id;
}

// The text to show for a frame, or nullopt for a frame that has none to show, which lets the
// writers leave the field out; an empty text still gets its field. Comment frames are tested first
// because their text comes from the language fields, of which just Text is used.
std::optional<QString> FrameText(const TID3v2Tag& tag, const TID3v2Frame& frame) {
  if (IsFrameOfRow(tag, frame, TFrameRow::Comment)) {
    return frame.GetLanguageText().Text;
  }
  if (TID3v2Tag::IsTextFrameID(frame.FrameID())) return frame.GetText();
  return std::nullopt;
}

// nullopt means that the frame is no picture frame; a picture that could not be read comes back
// with ok false. The result must not outlive the tag, as its bytes are only a view.
std::optional<TPictureReport> FramePicture(const TID3v2Tag& tag, const TID3v2Frame& frame) {
  if (!IsFrameOfRow(tag, frame, TFrameRow::Picture)) return std::nullopt;
  const TPictureFields fields = frame.GetPicture();
  TPictureReport p;
  p.ok = fields.Ok;
  p.mime = fields.Mime;
  p.type = fields.Type;
  p.description = fields.Description;
  p.bytes = fields.Bytes;
  return p;
}

// A type at or beyond the end of the name table gets the name of type 0; both writers print the
// number too, so the real value still shows.
QString TypeName(quint8 type) {
  return QString::fromLatin1(PictureTypeNames[type < PictureTypeNames.size() ? type : 0]);
}

QString Sha256(QByteArrayView bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// ---------------------------------------------------------------- JSON

void WriteId3v2(TJsonWriter& w, const TFileReport& r) {
  // Unlike the other sections this one is an object even for a file that could not be opened,
  // since its result field tells why.
  const TID3v2Tag& t = r.id3v2;
  w.Key(u"id3v2");
  w.BeginObject();
  w.FieldUInt(u"result", r.id3v2Result);
  w.FieldBool(u"exists", t.Exists());
  w.FieldUInt(u"version", t.Version());
  w.FieldUInt(u"revision", t.Revision());
  w.FieldBool(u"unsynchronised", t.Unsynchronised());
  w.FieldBool(u"compressed", t.Compressed());
  w.FieldBool(u"extendedHeader", t.ExtendedHeader());
  w.FieldBool(u"experimental", t.Experimental());
  w.FieldBool(u"footer", t.Footer());
  w.FieldBool(u"unknownFlags", t.UnknownFlags());
  w.FieldInt(u"tagSize", t.TagSize());
  w.FieldInt(u"padding", t.Padding());
  w.FieldBool(u"usePadding", t.UsePadding());
  w.Key(u"frames");
  w.BeginArray();
  for (const auto& frame : t.Frames()) {
    w.BeginObject();
    w.FieldString(u"id", QString::fromLatin1(frame->FrameID()));
    w.FieldUInt(u"size", frame->StoredSize());
    w.FieldUInt(u"statusFlags", frame->StatusFlags());
    w.FieldUInt(u"formatFlags", frame->FormatFlags());
    w.FieldBool(u"readable", frame->Readable());
    if (const auto text = FrameText(t, *frame)) w.FieldString(u"text", *text);
    if (const auto pic = FramePicture(t, *frame)) {
      w.Key(u"picture");
      w.BeginObject();
      w.FieldBool(u"ok", pic->ok);
      w.FieldString(u"mime", QString::fromLatin1(pic->mime));
      w.FieldUInt(u"type", pic->type);
      w.FieldString(u"typeName", TypeName(pic->type));
      w.FieldString(u"description", pic->description);
      w.FieldInt(u"bytes", pic->bytes.size());
      w.FieldString(u"sha256", Sha256(pic->bytes));
      w.EndObject();
    }
    w.EndObject();
  }
  w.EndArray();
  w.FieldString(u"title", t.Title());
  w.FieldString(u"artist", t.Artist());
  w.FieldString(u"album", t.Album());
  w.FieldString(u"year", t.Year());
  w.FieldString(u"genre", t.Genre());
  w.FieldString(u"track", t.Track());
  w.FieldString(u"comment", t.Comment());
  w.EndObject();
}

void WriteId3v1(TJsonWriter& w, const TFileReport& r) {
  w.Key(u"id3v1");
  // null says that the file was not read; an object with exists false says that it was read
  // without finding a tag.
  if (!r.opened) {
    w.Null();
    return;
  }
  const TID3v1Tag& t = r.id3v1;
  w.BeginObject();
  w.FieldUInt(u"result", r.id3v1Result);
  w.FieldBool(u"exists", t.Exists);
  w.FieldBool(u"version11", t.IsVersion11);
  w.FieldString(u"title", t.Title());
  w.FieldString(u"artist", t.Artist());
  w.FieldString(u"album", t.Album());
  // The year goes out as the hex form of its bytes, so that bytes that are no digits stay visible:
  // the text 1999 becomes 31393939.
  w.FieldString(u"yearBytes", QString::fromLatin1(t.Year().toHex()));
  w.FieldString(u"comment", t.Comment());
  w.FieldString(u"track", t.Track());
  w.FieldString(u"genre", t.Genre());
  w.EndObject();
}

void WriteMpeg(TJsonWriter& w, const TFileReport& r) {
  w.Key(u"mpeg");
  if (!r.opened) {
    w.Null();
    return;
  }
  // The fields are written whether or not valid is true, so a consumer has to look at valid first.
  // The version is the bare header value, where 3 stands for MPEG-2.5 as in WriteText.
  const TMpegInfo& m = r.mpeg;
  w.BeginObject();
  w.FieldUInt(u"result", r.mpegResult);
  w.FieldBool(u"valid", m.Valid);
  w.FieldInt(u"fileSize", m.FileSize);
  w.FieldInt(u"firstHeaderPosition", m.FirstHeaderPosition);
  w.FieldInt(u"version", m.Header.Version);
  w.FieldInt(u"layer", m.Header.Layer);
  w.FieldUInt(u"bitrate", m.Bitrate);
  w.FieldInt(u"sampleRate", m.Header.SampleRate);
  w.FieldUInt(u"channelMode", m.Header.ChannelMode);
  w.FieldUInt(u"frameCount", m.FrameCount);
  w.FieldInt(u"duration", m.Duration);
  w.FieldBool(u"vbr", m.VBR);
  w.EndObject();
}

void WriteRecord(TJsonWriter& w, const TFileReport& r) {
  w.Key(u"record");
  if (!r.opened) {
    w.Null();
    return;
  }
  // What TAudioFile made of the file, next to the readings of the single parts; track is a number
  // here but a string in the two tag sections.
  const TAudioFile& a = r.record;
  w.BeginObject();
  w.FieldString(u"title", a.Title);
  w.FieldString(u"artist", a.Artist);
  w.FieldString(u"album", a.Album);
  w.FieldString(u"genre", a.Genre);
  w.FieldString(u"year", a.Year);
  w.FieldString(u"comment", a.Comment);
  w.FieldUInt(u"track", a.Track);
  w.FieldInt(u"duration", a.Duration);
  w.FieldString(u"fileName", a.FileName);
  w.EndObject();
}

// ---------------------------------------------------------------- text

const char* ResultName(TResultCode code) {
  switch (code) {
    case rc::Success: return "ok";
    case rc::FileNotFound: return "file not found";
    case rc::CannotOpen: return "cannot open";
    case rc::ReadError: return "data ended early";
    case rc::NoTag: return "no tag";
    case rc::UnsupportedVersion: return "unsupported version";
    case rc::CompressedTag: return "compressed tag";
    case rc::OtherError: return "error";
    case rc::NoMpegFrame: return "no MPEG frame";
    case rc::NotRegularFile: return "not a regular file";
    default: return "?";
  }
}

QString Result(TResultCode code) { return QStringLiteral("result %1 (%2)").arg(code).arg(QLatin1String(ResultName(code))); }

QString Q(const QString& text) { return QString::fromUtf8(TJsonWriter::Quote(text)); }

QString ChannelModeName(quint8 mode) {
  switch (mode) {
    case 0: return QStringLiteral("stereo");
    case 1: return QStringLiteral("joint stereo");
    case 2: return QStringLiteral("dual channel");
    default: return QStringLiteral("mono");
  }
}

void WriteText(QString& out, const TFileReport& r) {
  // Appends the block for one file to out. The ID3v2 result is printed in each case, the details
  // of the tag only if it exists, and the ID3v1, MPEG and record lines only for a file that was
  // opened.
  const TID3v2Tag& t = r.id3v2;
  out += Q(r.file) + u'\n';
  out += QStringLiteral("  ID3v2   %1").arg(Result(r.id3v2Result));
  if (t.Exists()) {
    out += QStringLiteral(", version 2.%1.%2, tag size %3, padding %4, %5 frame(s)")
               .arg(t.Version())
               .arg(t.Revision())
               .arg(t.TagSize())
               .arg(t.Padding())
               .arg(t.Frames().size());
    QStringList flags;
    if (t.Unsynchronised()) flags << QStringLiteral("unsynchronised");
    if (t.Compressed()) flags << QStringLiteral("compressed");
    if (t.ExtendedHeader()) flags << QStringLiteral("extended header");
    if (t.Experimental()) flags << QStringLiteral("experimental");
    if (t.Footer()) flags << QStringLiteral("footer");
    if (t.UnknownFlags()) flags << QStringLiteral("unknown flags");
    if (!flags.isEmpty()) out += QStringLiteral(", ") + flags.join(QStringLiteral(", "));
  }
  out += u'\n';
  for (const auto& frame : t.Frames()) {
    // The ID is padded on the right to four characters to align the columns; the flags are at
    // least two hex digits, so 0 prints as 00 and 64 as 40.
    out += QStringLiteral("    %1  size %2, flags %3 %4")
               .arg(QString::fromLatin1(frame->FrameID()), -4)
               .arg(frame->StoredSize())
               .arg(frame->StatusFlags(), 2, 16, QChar(u'0'))
               .arg(frame->FormatFlags(), 2, 16, QChar(u'0'));
    if (!frame->Readable()) out += QStringLiteral(", not readable");
    if (const auto text = FrameText(t, *frame)) out += QStringLiteral("  ") + Q(*text);
    if (const auto pic = FramePicture(t, *frame)) {
      out += QStringLiteral("  picture %1 %2, type %3 (%4), %5, %6 bytes, sha256 %7")
                 .arg(pic->ok ? QStringLiteral("ok") : QStringLiteral("unreadable"), Q(QString::fromLatin1(pic->mime)))
                 .arg(pic->type)
                 .arg(TypeName(pic->type), Q(pic->description))
                 .arg(pic->bytes.size())
                 .arg(Sha256(pic->bytes));
    }
    out += u'\n';
  }
  if (t.Exists()) {
    // The seven texts go in with a single arg call, which replaces the markers in one pass, so a
    // title such as "%2" is printed as it is and not taken for a marker.
    out += QStringLiteral("          title %1, artist %2, album %3, year %4, genre %5, track %6, comment %7\n")
               .arg(Q(t.Title()), Q(t.Artist()), Q(t.Album()), Q(t.Year()), Q(t.Genre()), Q(t.Track()), Q(t.Comment()));
  }
  if (!r.opened) return;

  const TID3v1Tag& v1 = r.id3v1;
  out += QStringLiteral("  ID3v1   %1").arg(Result(r.id3v1Result));
  if (v1.Exists) {
    out += QStringLiteral(", version %1, title %2, artist %3, album %4, year bytes %5, comment %6, track %7, genre %8")
               .arg(v1.IsVersion11 ? QStringLiteral("1.1") : QStringLiteral("1.0"), Q(v1.Title()), Q(v1.Artist()),
                    Q(v1.Album()), QString::fromLatin1(v1.Year().toHex()), Q(v1.Comment()), v1.Track(), Q(v1.Genre()));
  }
  out += u'\n';

  const TMpegInfo& m = r.mpeg;
  out += QStringLiteral("  MPEG    %1").arg(Result(r.mpegResult));
  if (m.Valid) {
    // One value per arg call, each filling the lowest marker left, so the calls must keep the
    // order of %1 to %11.
    out += QStringLiteral(", MPEG-%1 Layer %2, %3 kbit/s %4, %5 Hz, %6, %7 frames, %8 (%9 s), first frame at %10 of %11 bytes")
               .arg(m.Header.Version == 3 ? QStringLiteral("2.5") : QString::number(m.Header.Version))
               .arg(m.Header.Layer)
               .arg(m.Bitrate)
               .arg(m.VBR ? QStringLiteral("(VBR average)") : QStringLiteral("(CBR)"))
               .arg(m.Header.SampleRate)
               .arg(ChannelModeName(m.Header.ChannelMode))
               .arg(m.FrameCount)
               .arg(DurationText(m.Duration))
               .arg(m.Duration)
               .arg(m.FirstHeaderPosition)
               .arg(m.FileSize);
  }
  out += u'\n';

  const TAudioFile& a = r.record;
  // The record has no result code in the report, so it is printed for each opened file, whatever
  // the tags held.
  out += QStringLiteral("  Record  artist %1, title %2, album %3, year %4, genre %5, track %6, comment %7, duration %8 s\n")
             .arg(Q(a.Artist), Q(a.Title), Q(a.Album), Q(a.Year), Q(a.Genre), QString::number(a.Track), Q(a.Comment))
             .arg(a.Duration);
}

// Parses its arguments in full before it touches a file, then handles the files one after the
// other in the order given. A file that cannot be opened changes the exit status but does not end
// the run.
class TInfoCommand : public TCommand {
 public:
  const char* Name() const override { return "info"; }
  const char* Synopsis() const override { return "info [--json] FILE..."; }

  int Run(const QStringList& args) override {
    bool json = false;
    bool optionsEnded = false;
    QStringList files;
    for (const QString& arg : args) {
      // After a first "--" each argument is a file name, so "-- --json" reads a file named --json.
      // A lone "-" counts as a file name too.
      if (!optionsEnded && arg == u"--") {
        optionsEnded = true;
      } else if (!optionsEnded && arg == u"--json") {
        json = true;
      } else if (!optionsEnded && arg.startsWith(u'-') && arg != u"-") {
        WriteErr("jacketizer-cli info: unknown option '" + arg.toUtf8() + "'\n");
        return Usage();
      } else {
        files << arg;
      }
    }
    if (files.isEmpty()) return Usage();

    // Turns to failed only for files that cannot be opened; a file without a tag or an MPEG frame
    // is a normal finding and keeps the status.
    int status = kExitOk;
    TJsonWriter w;
    if (json) w.BeginArray();
    for (const QString& path : files) {
      const auto report = ReadFile(path);
      if (!report->opened) {
        status = kExitFailed;
        WriteErr("jacketizer-cli info: " + DisplayFileName(path).toUtf8() + ": " +
                 (report->id3v2Result == rc::FileNotFound     ? "no such file"
                  : report->id3v2Result == rc::NotRegularFile ? "not a regular file"
                                                              : "cannot be opened") +
                 '\n');
      }
      if (json) {
        w.BeginObject();
        w.FieldString(u"file", report->file);
        WriteId3v2(w, *report);
        WriteId3v1(w, *report);
        WriteMpeg(w, *report);
        WriteRecord(w, *report);
        w.EndObject();
      } else {
        QString text;
        WriteText(text, *report);
        // Text goes out file by file, while JSON gathers in w until the array is closed, since it
        // is one document.
        WriteOut(text.toUtf8());
      }
    }
    if (json) {
      w.EndArray();
      WriteOutLine(w.Data());
    }
    return status;
  }

 private:
  static int Usage() {
    WriteErr("usage: jacketizer-cli info [--json] FILE...\n");
    return kExitUsage;
  }
};

}  // namespace

std::unique_ptr<TCommand> MakeInfoCommand() { return std::make_unique<TInfoCommand>(); }

}  // namespace jz::cli
