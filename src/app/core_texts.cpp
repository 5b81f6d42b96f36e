#include "app/core_texts.h"

#include "folder/file_job.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>

namespace jz {
namespace {

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// English sentence (a whole-text pattern) and its German form; %1, %2 are
// the pattern's groups, in order. The detail group, when there is one, is a
// decoder's own text, put into German with the table below.
struct TSentence {
  const char* Pattern;
  const char* German;
  int DetailGroup;  // 0: none
};

constexpr std::array kSentences = {
    // Playlist writing.
    TSentence{R"re(Not a playlist file name \(\.m3u or \.m3u8\): (.*))re", "Kein Playlist-Dateiname (.m3u oder .m3u8): %1", 0},
    TSentence{R"re(Cannot create (.*): (.*))re", "%1 kann nicht angelegt werden: %2", 0},
    TSentence{R"re(Cannot write file "(.*)": (.*))re", "Die Datei \"%1\" kann nicht geschrieben werden: %2", 0},
    TSentence{R"re(Cannot write (.*): (.*))re", "%1 kann nicht geschrieben werden: %2", 0},
    // HTTP.
    TSentence{R"re(Read timed out: no data for (\d+) ms\.)re", "Zeitüberschreitung: %1 ms lang keine Daten empfangen.", 0},
    TSentence{R"re(The answer is larger than (\d+) bytes\.)re", "Die Antwort ist größer als %1 Bytes.", 0},
    TSentence{R"re(The HTTP client could not be created\.)re", "Der HTTP-Client konnte nicht angelegt werden.", 0},
    TSentence{R"re(HTTP status (\d+))re", "HTTP-Status %1", 0},
    TSentence{R"re(Address refused, only http and https are fetched: (.*))re",
              "Adresse abgelehnt, nur http und https werden geladen: %1", 0},
    TSentence{R"re((?:Failed to connect to|Could not connect to) (.*))re", "Keine Verbindung zu %1", 0},
    TSentence{R"re(Could not resolve host: (.*))re", "Der Server %1 ist unbekannt.", 0},
    TSentence{R"re((?:Connection|Operation) timed out.*)re", "Zeitüberschreitung beim Verbindungsaufbau.", 0},
    // The tag library's error box.
    TSentence{R"re(The frame (\S+) holds (\d+) bytes, more than the (\d+) bytes that the size field of a version 2\.(\d) frame can hold\. The tag was not written\.)re",
              "Der Frame %1 enthält %2 Bytes, mehr als die %3 Bytes, die das Größenfeld eines Frames der Version 2.%4 fassen kann. Der Tag wurde nicht geschrieben.", 0},
    TSentence{R"re(The tag would be (\d+) bytes large, more than the (\d+) bytes that the size field of an ID3v2 tag can hold\. The tag was not written\.)re",
              "Der Tag wäre %1 Bytes groß, mehr als die %2 Bytes, die das Größenfeld eines ID3v2-Tags fassen kann. Der Tag wurde nicht geschrieben.", 0},
    TSentence{R"re(The ID3v2 tag holds more than (\d+) frames; the rest is not read)re",
              "Der ID3v2-Tag enthält mehr als %1 Frames; der Rest wird nicht gelesen.", 0},
    TSentence{R"re(Out of memory while reading the ID3v2 (tag|frames))re", "Nicht genug Arbeitsspeicher beim Lesen des ID3v2-Tags.", 0},
    TSentence{R"re(Unknown error while (?:reading|writing) the (?:ID3v1 |ID3v2 )?tag.*)re", "Unbekannter Fehler beim Lesen oder Schreiben des Tags.", 0},
    // Why a tag is not written over (the reason of a failed file).
    TSentence{R"re(the tag's declared end \(byte (\d+)\) lies beyond the end of the file \((\d+) bytes\))re",
              "das angegebene Ende des Tags (Byte %1) liegt hinter dem Ende der Datei (%2 Bytes)", 0},
    TSentence{R"re(the tag could not be read: the read ended with code (\d+) at offset (\d+))re",
              "der Tag ließ sich nicht lesen: das Lesen endete mit Code %1 bei Byte %2", 0},
    TSentence{R"re(the tag's padding holds (\d+) non-zero bytes? at offset (\d+) \(data this program does not read\); not written over)re",
              "die Füllbytes des Tags enthalten ab Byte %2 %1 Bytes ungleich null (Daten, die dieses Programm nicht liest); nicht überschrieben", 0},
    // Pictures: the sentence is German, the decoder's detail English.
    TSentence{R"re(Die Datei "(.*)" ist kein gültiges (.*)-Bild: (.*))re", "Die Datei \"%1\" ist kein gültiges %2-Bild: %3", 3},
    TSentence{R"re(JPEG: (.*))re", "JPEG: %1", 1},
    TSentence{R"re(PNG: (.*))re", "PNG: %1", 1},
};

// The picture decoders' details (libjpeg, libpng, our bitmap reader).
struct TDetail {
  const char* Pattern;
  const char* German;
};

constexpr std::array kDetails = {
    TDetail{R"re(Premature end of JPEG file)re", "die Datei endet vorzeitig"},
    TDetail{R"re(Not a JPEG file: .*)re", "keine JPEG-Datei"},
    TDetail{R"re(empty file)re", "leere Datei"},
    TDetail{R"re(not a PNG file)re", "keine PNG-Datei"},
    TDetail{R"re(not a bitmap file)re", "keine Bitmap-Datei"},
    TDetail{R"re(out of memory)re", "nicht genug Arbeitsspeicher"},
    TDetail{R"re(unknown format)re", "unbekanntes Format"},
    TDetail{R"re(picture size (\d+x\d+) not supported)re", "Bildgröße %1 wird nicht unterstützt"},
    TDetail{R"re(unsupported bit depth (\d+))re", "Farbtiefe %1 wird nicht unterstützt"},
    TDetail{R"re(.*(?:truncated|past the end).*)re", "die Datei ist unvollständig"},
    TDetail{R"re(.*(?:[Cc]orrupt|[Bb]ogus|[Ii]nvalid|CRC error).*)re", "die Bilddaten sind beschädigt"},
};

QString Fill(const QString& german, const QRegularExpressionMatch& match, int detailGroup);

QString GermanDetail(const QString& detail) {
  for (const TDetail& d : kDetails) {
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(d.Pattern)));
    const QRegularExpressionMatch match = pattern.match(detail);
    if (match.hasMatch()) return Fill(Text(d.German), match, 0);
  }
  // A detail not known here is English: named generally instead.
  return Text("die Bilddaten sind beschädigt oder unvollständig");
}

QString Fill(const QString& german, const QRegularExpressionMatch& match, int detailGroup) {
  // One pass, so that a %n inside an argument stays as it is.
  QString out;
  for (qsizetype i = 0; i < german.size(); ++i) {
    const int group = i + 1 < german.size() && german[i] == u'%' ? german[i + 1].digitValue() : -1;
    if (group < 1 || group > match.lastCapturedIndex()) {
      out += german[i];
      continue;
    }
    out += group == detailGroup ? GermanDetail(match.captured(group)) : match.captured(group);
    ++i;
  }
  return out;
}

}  // namespace

std::optional<QString> GermanResultText(TResultCode code) {
  switch (code) {
    case rc::Success: return Text("erledigt");
    case rc::FileNotFound: return Text("Datei nicht gefunden");
    case rc::TempFileNotCreated: return Text("die temporäre Datei konnte nicht angelegt werden (Ordner schreibgeschützt?)");
    case rc::CannotOpen: return Text("die Datei konnte nicht geöffnet oder ersetzt werden");
    case rc::CannotOpenForWrite: return Text("die Datei lässt sich nicht zum Schreiben öffnen (schreibgeschützt?)");
    case rc::ReadError: return Text("die Datei endet mitten im Tag");
    case rc::WriteError: return Text("Schreiben fehlgeschlagen (Datenträger voll?)");
    case rc::AudioCopyShort: return Text("die Audiodaten konnten nicht vollständig gelesen werden");
    case rc::NoTag: return Text("kein ID3v2-Tag");
    case rc::UnsupportedVersion: return Text("nicht unterstützte ID3v2-Version");
    case rc::CompressedTag: return Text("komprimierter ID3v2.2-Tag");
    case rc::OtherError: return Text("unerwarteter Fehler");
    case rc::NoMpegFrame: return Text("kein MPEG-Audio-Frame gefunden");
    case rc::NotReadCleanly: return Text("der Tag wurde nicht fehlerfrei gelesen und wird nicht überschrieben");
    case rc::SizeOverflow: return Text("zu groß für die Größenfelder des Tags");
    case rc::NothingToDo: return Text("nichts zu ändern");
    case rc::NotRegularFile: return Text("keine gewöhnliche Datei");
    case rc::NoAudio: return Text("keine MP3-Audiodaten gefunden");
    case rc::EmptyFile: return Text("leere Datei, keine MP3-Audiodaten");
    default: break;
  }
  return std::nullopt;
}

QString ResultCodeText(TResultCode code) {
  if (std::optional<QString> text = GermanResultText(code)) return *text;
  return Text("Fehlercode %1").arg(code);
}

QString GermanCoreMessage(const QString& text) {
  for (const TSentence& s : kSentences) {
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(s.Pattern)),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch()) return Fill(Text(s.German), match, s.DetailGroup);
  }
  return text;
}

std::optional<TJobWarning> JobWarning(const TFileJobReport& report) {
  const int failed = static_cast<int>(report.Failed.size());
  const int notDone = static_cast<int>(report.NotDone.size());
  if (failed == 0 && notDone == 0) return std::nullopt;
  QStringList sentences;
  QStringList lines;
  if (failed > 0) {
    sentences << (failed == 1 ? Text("1 Datei konnte nicht geändert werden.")
                              : Text("%1 Dateien konnten nicht geändert werden.").arg(failed));
    for (const TFileFailure& f : report.Failed) {
      // The code's reason, and the file's own where core names one that is
      // known here (an English sentence not known here is left out).
      QString line = QFileInfo(f.Path).fileName() + QStringLiteral(": ") + ResultCodeText(f.Code);
      const QString own = GermanCoreMessage(f.Reason);
      if (own != f.Reason) line += QStringLiteral(" (") + own + u')';
      lines << line;
    }
  }
  if (notDone > 0) {
    sentences << (notDone == 1 ? Text("Abgebrochen: 1 Datei wurde nicht bearbeitet.")
                               : Text("Abgebrochen: %1 Dateien wurden nicht bearbeitet.").arg(notDone));
    for (const QString& path : report.NotDone) lines << QFileInfo(path).fileName() + Text(": nicht bearbeitet (abgebrochen)");
  }
  return TJobWarning{sentences.join(u' '), lines.join(u'\n')};
}

}  // namespace jz
