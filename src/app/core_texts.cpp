/*
 * Turns error records and result codes into the German text a user reads. GermanError passes a
 * TCoreError to GermanWords, which chooses a sentence by its kind and leaves the kinds it does not
 * list to GermanDecoderDetail. What Number, Number2, Path and System mean depends on the kind, so
 * each case has to agree with the code that filled the record. Result codes take their own way
 * through GermanResultText and ResultCodeText. JobWarning joins both ways into the summary of a
 * file job.
 */
#include "app/core_texts.h"

#include "app/app_texts.h"
#include "base/file_names.h"
#include "base/safe_file.h"
#include "base/stop_signals.h"
#include "folder/file_job.h"
#include "online/cover_downloader.h"

#include <QRegularExpression>

#include <array>
#include <cerrno>

namespace jz {
namespace {

// The picture libraries' own messages (libjpeg, libpng), which come in
// English from outside; an unknown one is named generally.
struct TDetail {
  // A regular expression that has to match the whole message, not just a part of it.
  const char* Pattern;
  // Without a capital or a full stop, as it is inserted after a colon or in brackets.
  const char* German;
};

// The first match wins, so the order matters. A message such as "Invalid chunk: truncated" fits
// both of the last two patterns and is reported as incomplete, because that pattern stands first.
// A new narrow pattern belongs above the broad ones.
constexpr std::array kDetails = {
    TDetail{R"re(Premature end of JPEG file)re", "die Datei endet vorzeitig"},
    TDetail{R"re(Not a JPEG file: .*)re", "keine JPEG-Datei"},
    TDetail{R"re(Not a PNG file)re", "keine PNG-Datei"},
    TDetail{R"re(Insufficient memory.*|Out of memory.*)re", "nicht genug Arbeitsspeicher"},
    TDetail{R"re(.*(?:truncated|past the end).*)re", "die Datei ist unvollständig"},
    TDetail{R"re(.*(?:[Cc]orrupt|[Bb]ogus|[Ii]nvalid|CRC error).*)re", "die Bilddaten sind beschädigt"},
};

QString GermanDetail(const QString& detail) {
  for (const TDetail& d : kDetails) {
    // anchoredPattern puts the whole expression in a group before anchoring it, so both
    // alternatives of the memory pattern are bound to the start and the end. The dot does not
    // match a line break, so a message of several lines ends up with the general text below.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(d.Pattern)));
    if (pattern.match(detail).hasMatch()) return Text(d.German);
  }
  // A detail not known here is English: named generally instead.
  return Text("die Bilddaten sind beschädigt oder unvollständig");
}

// Names what stands in a file's place, with its article, as the text follows "es ist". The type
// arrives as a plain number from TCoreError; a value that matches no case reads like Other.
const char* GermanEntryType(qint64 type) {
  switch (static_cast<TEntryType>(type)) {
    case TEntryType::Folder: return "ein Ordner";
    case TEntryType::Fifo: return "eine FIFO";
    case TEntryType::Device: return "ein Gerät";
    case TEntryType::Socket: return "ein Socket";
    case TEntryType::Other: break;
  }
  return "etwas anderes";
}

QString GermanLocalHost(qint64 local) {
  // Only ThisMachine is tested for; any other value is described as a loopback or private address.
  // The result is a clause that continues "Adresse abgelehnt," or "Weiterleitung abgelehnt,".
  return static_cast<TLocalHost>(local) == TLocalHost::ThisMachine ? Text("ihr Server ist dieser Rechner")
                                                                   : Text("ihr Server ist eine Loopback- oder private Adresse");
}


// The German for the errors a user meets; null for the others.
const char* KnownGermanErrno(int error) {
  // Zero is not among the cases, so "no error number" also gives null, and each caller decides
  // what to say then.
  switch (error) {
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOSPC: return "kein Platz mehr auf dem Datenträger";
    case EDQUOT: return "das Speicherkontingent ist erschöpft";
    case EROFS: return "das Dateisystem ist schreibgeschützt";
    // Worded for writing, where a missing folder is the usual reason. Where a file to be read is
    // missing, this text would mislead, so GermanPictureReadFailure catches ENOENT before it gets
    // here.
    case ENOENT: return "der Ordner existiert nicht";
    case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
    // Fits the creation of a temporary file, the step in which a name already in use is the
    // failure.
    case EEXIST: return "kein freier Name für die temporäre Datei";
    case EIO: return "Ein-/Ausgabefehler";
    case ENAMETOOLONG: return "der Name ist zu lang";
    case EFBIG: return "die Datei wird zu groß";
    default: break;
  }
  return nullptr;
}

// A failure by the system's error number alone.
QString GermanCause(int error) {
  // Zero is caught first, since GermanSystemError would return the empty text and leave the
  // sentence ending after its colon. The empty text also keeps English out: an unlisted number
  // such as 24 becomes "Systemfehler 24".
  return error == 0 ? Text("unbekannte Ursache") : GermanSystemError(error, QString());
}

// A failed replacement of a file: the system's reason in German; for an error
// without a German reason its number and the stage, as the system's text
// names the step in English. Without a stage the system's text is all there is.
QString GermanStageFailure(const TCoreError& e) {
  using TStage = TSafeFile::TStage;
  // Stays null if Number matches none of the stages; the error is then treated as one without a
  // stage.
  const char* step = nullptr;
  switch (static_cast<TStage>(e.Number)) {
    case TStage::None: return GermanSystemError(e.SystemError, e.System);
    // No system call failed here, so the error number is not consulted.
    case TStage::Changed: return Text("die Datei wurde währenddessen verändert");
    case TStage::Create: step = "beim Anlegen der temporären Datei"; break;
    case TStage::Identity: step = "beim Übernehmen von Eigentümer und Rechten"; break;
    case TStage::Write: step = "beim Schreiben der temporären Datei"; break;
    case TStage::Sync: step = "beim Übertragen der temporären Datei auf den Datenträger"; break;
    case TStage::Rename: step = "beim Ersetzen der Datei"; break;
    case TStage::SyncFolder: step = "beim Übertragen des Ordners auf den Datenträger"; break;
  }
  if (step == nullptr) return GermanSystemError(e.SystemError, e.System);
  // A known reason is enough by itself, and the step is left out. An unlisted one gets it in
  // brackets: 24 while writing gives "Systemfehler 24 (beim Schreiben der temporären Datei)".
  if (const char* known = KnownGermanErrno(e.SystemError)) return Text(known);
  return Text("%1 (%2)").arg(GermanCause(e.SystemError), Text(step));
}

// Why a picture file could not be read: the open's errno, or a failed read,
// whose only text is Qt's English.
QString GermanPictureReadFailure(const TCoreError& e) {
  // Here ENOENT means the picture itself, not its folder as in the common table.
  if (e.SystemError == ENOENT) return Text("Datei nicht gefunden");
  return e.SystemError == 0 ? Text("Lesefehler") : GermanSystemError(e.SystemError, e.System);
}

// libcurl's failures by its code (the numbers are libcurl's stable CURLcode values).
QString GermanTransferFailure(const TCoreError& e) {
  // These sentences put Path where the server is named, so for this kind it has to hold a host and
  // not a file.
  switch (e.Number) {
    case 6: return Text("Der Server von %1 ist unbekannt.").arg(e.Path);
    case 7: return Text("Keine Verbindung zu %1.").arg(e.Path);
    case 28: return Text("Zeitüberschreitung bei der Anfrage an %1.").arg(e.Path);
    // 35 is a failed TLS handshake and 60 a certificate that could not be verified; both get the
    // same sentence.
    case 35:
    case 60: return Text("Die sichere Verbindung zu %1 ist fehlgeschlagen.").arg(e.Path);
    case 52: return Text("Der Server %1 hat keine Antwort gesendet.").arg(e.Path);
    // 55 is a failure while sending and 56 one while receiving.
    case 55:
    case 56: return Text("Die Verbindung zu %1 ist abgebrochen.").arg(e.Path);
    default: break;
  }
  return Text("Die Anfrage an %1 ist fehlgeschlagen (libcurl-Fehler %2).").arg(e.Path).arg(e.Number);
}

// A decoder's detail, without the file; empty for a kind that is no decoder's.
QString GermanDecoderDetail(const TCoreError& e) {
  switch (e.Kind) {
    case TErrorKind::PictureEmpty: return Text("leere Datei");
    case TErrorKind::PictureOutOfMemory: return Text("nicht genug Arbeitsspeicher");
    case TErrorKind::PictureFormatUnknown: return Text("unbekanntes Format");
    // System holds the library's own English message for these two kinds, so it goes through the
    // pattern table and is not shown as it came.
    case TErrorKind::JpegLibrary:
    case TErrorKind::PngLibrary: return GermanDetail(e.System);
    // Number is the limit that was exceeded, not the count of scans in the file.
    case TErrorKind::JpegTooManyScans: return Text("mehr als %1 Durchläufe (Scans)").arg(e.Number);
    case TErrorKind::JpegNoScanlines: return Text("der Decoder lieferte keine Bildzeilen");
    case TErrorKind::NotPng: return Text("keine PNG-Datei");
    case TErrorKind::PngPixelLayout: return Text("unerwarteter Aufbau der Bildpunkte");
    case TErrorKind::NotBitmap: return Text("keine Bitmap-Datei");
    case TErrorKind::BitmapHeaderSize: return Text("unbekannte Größe des Bitmap-Kopfes (%1)").arg(e.Number);
    case TErrorKind::BitmapHeaderTruncated: return Text("der Bitmap-Kopf ist unvollständig");
    case TErrorKind::BitmapPlanes: return Text("Bitmap mit %1 Ebenen").arg(e.Number);
    case TErrorKind::BitmapEmbeddedPicture: return Text("Bitmaps mit eingebetteten JPEG- oder PNG-Daten werden nicht unterstützt");
    case TErrorKind::BitmapCompression: return Text("unbekannte Bitmap-Kompression %1").arg(e.Number);
    case TErrorKind::BitmapBitDepth: return Text("Farbtiefe %1 wird nicht unterstützt").arg(e.Number);
    case TErrorKind::BitmapCompressionDepth:
      // The compression comes from Number and the bit depth from Number2.
      return Text("Kompression %1 mit %2 Bit je Bildpunkt").arg(e.Number).arg(e.Number2);
    case TErrorKind::BitmapHeight: return Text("ungültige Bitmap-Höhe");
    case TErrorKind::BitmapTopDownRle: return Text("lauflängenkodierte Bitmap von oben nach unten");
    case TErrorKind::PictureSizeUnsupported:
      return Text("Bildgröße %1x%2 wird nicht unterstützt").arg(e.Number).arg(e.Number2);
    case TErrorKind::BitmapMasksPastEnd: return Text("die Farbmasken liegen hinter dem Ende der Datei");
    case TErrorKind::BitmapMaskTooWide: return Text("eine Farbmaske ist breiter als der Bildpunkt");
    case TErrorKind::BitmapMasksInvalid: return Text("ungültige Farbmasken");
    case TErrorKind::BitmapPaletteTooLarge: return Text("zu viele Farbtabelleneinträge (%1)").arg(e.Number);
    case TErrorKind::BitmapPalettePastEnd: return Text("die Farbtabelle reicht über das Ende der Datei");
    case TErrorKind::BitmapPixelsPastEnd: return Text("die Bilddaten beginnen hinter dem Ende der Datei");
    case TErrorKind::BitmapPixelsTruncated: return Text("die Bilddaten sind unvollständig");
    case TErrorKind::BitmapRunEndsEarly: return Text("die lauflängenkodierten Daten enden vorzeitig");
    case TErrorKind::BitmapRunPastRow: return Text("eine Lauflänge reicht über das Zeilenende");
    case TErrorKind::BitmapMovePastPicture: return Text("ein Sprung führt aus dem Bild hinaus");
    default: break;
  }
  return {};
}

// Returns the sentence without the record's Source, which GermanError adds. Where a path and
// another text are both inserted, they go into one arg call: with separate calls, a path
// containing %1 would have the second text put inside it. A new kind without a case here or in
// GermanDecoderDetail yields an empty string.
QString GermanWords(const TCoreError& e) {
  switch (e.Kind) {
    case TErrorKind::PlaylistNameNotSupported: return Text("Kein Playlist-Dateiname (.m3u oder .m3u8): %1").arg(e.Path);
    case TErrorKind::PlaylistTargetNotRegular:
      // Number holds a TEntryType for this kind.
      return Text("%1 kann nicht geschrieben werden: es ist %2, keine gewöhnliche Datei; unverändert gelassen")
          .arg(e.Path, Text(GermanEntryType(e.Number)));
    case TErrorKind::PlaylistTargetDanglingLink:
      return Text("%1 kann nicht geschrieben werden: eine symbolische Verknüpfung, die auf keine Datei zeigt; "
                  "unverändert gelassen")
          .arg(e.Path);
    case TErrorKind::PlaylistNotCreated:
      // Number holds the failed stage here, which GermanStageFailure reads, and not an entry type
      // as two cases above.
      return Text("%1 kann nicht angelegt werden: %2").arg(e.Path, GermanStageFailure(e));
    case TErrorKind::PlaylistNotWritten:
      return Text("%1 kann nicht geschrieben werden: %2").arg(e.Path, GermanStageFailure(e));
    case TErrorKind::PlaylistEntryLineBreak:
      return Text("%1: der Pfad enthält einen Zeilenumbruch und passt nicht in eine Zeile der Playlist; ausgelassen")
          .arg(e.Path);
    case TErrorKind::PlaylistEntryNotUtf8:
      return Text("%1: der Dateiname ist kein gültiges UTF-8 und kann nicht in eine .m3u8-Playlist geschrieben "
                  "werden; ausgelassen")
          .arg(e.Path);

    case TErrorKind::DownloadTargetIsLink:
      return Text("Die Datei \"%1\" kann nicht geschrieben werden: an ihrer Stelle steht eine symbolische "
                  "Verknüpfung (nicht hindurch geschrieben, unverändert gelassen)")
          .arg(e.Path);
    case TErrorKind::DownloadTargetNotRegular:
      return Text("Die Datei \"%1\" kann nicht geschrieben werden: keine gewöhnliche Datei (unverändert gelassen)")
          .arg(e.Path);
    case TErrorKind::DownloadNotWritten:
      // This kind has no stage to report, so the error number is translated directly and the
      // system's text is the fallback.
      return Text("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(e.Path, GermanSystemError(e.SystemError, e.System));

    case TErrorKind::HttpClientNotCreated: return Text("Der HTTP-Client konnte nicht angelegt werden.");
    case TErrorKind::AddressNotHttp: return Text("Adresse abgelehnt, nur http und https werden geladen: %1").arg(e.Path);
    case TErrorKind::AddressHasControl:
      return Text("Adresse abgelehnt, sie enthält ein Leerzeichen, einen Zeilenumbruch oder ein anderes Steuer- "
                  "oder Nicht-ASCII-Zeichen: %1")
          .arg(e.Path);
    case TErrorKind::AddressHasUserInfo:
      return Text("Adresse abgelehnt, sie enthält vor dem Server einen Benutzernamen oder ein Passwort: %1").arg(e.Path);
    case TErrorKind::AddressIsLocal: return Text("Adresse abgelehnt, %1: %2").arg(GermanLocalHost(e.Number), e.Path);
    case TErrorKind::RedirectIsLocal: return Text("Weiterleitung abgelehnt, %1: %2").arg(GermanLocalHost(e.Number), e.Path);
    case TErrorKind::TooManyRedirects:
      // The number goes in first and the address last. An address may contain escapes such as %20,
      // which a later arg call would take for a placeholder.
      return Text("Zu viele Weiterleitungen: mehr als %1, die letzte nach %2").arg(e.Number).arg(e.Path);
    case TErrorKind::RedirectWithoutLocation: return Text("Weiterleitung (HTTP-Status %1) ohne Zieladresse").arg(e.Number);
    case TErrorKind::HttpStatus: return Text("HTTP-Status %1").arg(e.Number);
    case TErrorKind::AnswerTooLarge: return Text("Die Antwort ist größer als %1 Bytes.").arg(e.Number);
    case TErrorKind::ReadTimeout: return Text("Zeitüberschreitung: %1 ms lang keine Daten empfangen.").arg(e.Number);
    case TErrorKind::DeadlineExceeded:
      return Text("Zeitüberschreitung: die Anfrage dauerte länger als %1 ms (Weiterleitungen eingerechnet).").arg(e.Number);
    case TErrorKind::TransferFailed: return GermanTransferFailure(e);
    case TErrorKind::TransferCancelled: return Text("Abgebrochen.");

    case TErrorKind::AnswerTooDeep: return Text("Die Antwort ist tiefer als %1 Ebenen verschachtelt.").arg(e.Number);
    case TErrorKind::AnswerNotJson: return Text("Die Antwort ist kein gültiges JSON (Fehler bei Byte %1).").arg(e.Number);
    case TErrorKind::AnswerNotObject: return Text("Die Antwort ist kein JSON-Objekt.");
    // The wording of this kind and the next two comes from named constants declared in the
    // headers, so it is changed there.
    case TErrorKind::MissingApiKey: return Text(kMissingApiKeyText);
    case TErrorKind::NoCoverUrl: return Text(kNoCoverUrlText);
    case TErrorKind::UnknownPictureType: return Text(kUnknownPictureTypeText);

    // System carries the unknown extension here, not a message.
    case TErrorKind::PictureExtensionUnknown: return Text("Unbekannte Bilddatei-Erweiterung (%1)").arg(e.System);
    case TErrorKind::PictureNotRegular: return Text("\"%1\" ist keine Bilddatei.").arg(e.Path);
    case TErrorKind::PictureNotReadable:
      // The reason comes from the function for reading, so a missing picture is not reported as a
      // missing folder.
      return Text("Die Bilddatei \"%1\" kann nicht gelesen werden (%2).").arg(e.Path, GermanPictureReadFailure(e));
    case TErrorKind::PictureFileTooLarge: return Text("Die Bilddatei \"%1\" ist zu groß.").arg(e.Path);

    // The encoder's errors name no file; the picture format leads the sentence instead.
    case TErrorKind::EncodeNothing: return Text("%1: kein Bild zum Speichern").arg(e.Format);
    case TErrorKind::EncodeOutOfMemory: return Text("%1: nicht genug Arbeitsspeicher").arg(e.Format);
    case TErrorKind::EncodeLibrary: return Text("%1: Kodieren fehlgeschlagen (%2)").arg(e.Format, GermanDetail(e.System));
    case TErrorKind::ScaleToNothing:
      // The four numbers are the width and height of the picture, followed by those of the target
      // size.
      return Text("Das Bild (%1x%2) lässt sich nicht auf %3x%4 verkleinern: eine Seite wäre 0 Pixel lang.")
          .arg(e.Number)
          .arg(e.Number2)
          .arg(e.Number3)
          .arg(e.Number4);
    case TErrorKind::ScaledTooLarge: return Text("Das skalierte Bild wäre zu groß (%1x%2).").arg(e.Number).arg(e.Number2);
    case TErrorKind::ScaleIncomplete: return Text("Das Bild ist unvollständig.");

    case TErrorKind::TagReadWithoutPictures: return Text("der Tag wurde ohne seine Bilddaten gelesen");
    case TErrorKind::TagEndBeyondFile:
      return Text("das angegebene Ende des Tags (Byte %1) liegt hinter dem Ende der Datei (%2 Bytes)")
          .arg(e.Number)
          .arg(e.Number2);
    case TErrorKind::TagReadFailed:
      // Number2 is the code and Number the byte position, the reverse of their order in the
      // sentence. The plain code message further down reads Number2 as well.
      return Text("der Tag ließ sich nicht lesen: das Lesen endete mit Code %1 bei Byte %2").arg(e.Number2).arg(e.Number);
    case TErrorKind::TagPaddingNotZero:
      // Number is the position of the first byte that is not zero and Number2 how many there are.
      // The count is turned into words first: 500 and 1 give "ab Byte 500 1 Byte ungleich null",
      // 500 and 3 give "ab Byte 500 3 Bytes".
      return Text("die Füllbytes des Tags enthalten ab Byte %1 %2 ungleich null (Daten, die dieses Programm nicht "
                  "liest); nicht überschrieben")
          .arg(e.Number)
          .arg(e.Number2 == 1 ? Text("1 Byte") : Text("%1 Bytes").arg(e.Number2));
    case TErrorKind::TagNotReadFromFile: return Text("der Tag wurde nicht aus dieser Datei gelesen");
    case TErrorKind::TagNotReadCleanly: return Text("der Tag wurde nicht fehlerfrei gelesen");
    case TErrorKind::TagReadEndedWithCode: return Text("das Lesen endete mit Code %1").arg(e.Number2);
    case TErrorKind::TagFileChanged: return Text("die Datei wurde seit dem Lesen verändert");
    case TErrorKind::TagFileNotOpened:
      return Text("die Datei lässt sich nicht öffnen: %1").arg(GermanSystemError(e.SystemError, e.System));
    case TErrorKind::TagWriteFailed:
      return Text("Schreiben fehlgeschlagen: %1").arg(GermanSystemError(e.SystemError, e.System));
    case TErrorKind::TagWriteLeftToRecovery:
      // Unlike the case above, this text promises that the write is completed at the next start,
      // so the two kinds must not be merged.
      return Text("Schreiben fehlgeschlagen: %1; der unterbrochene Schreibvorgang wird beim nächsten Start "
                  "abgeschlossen")
          .arg(GermanSystemError(e.SystemError, e.System));
    // The system's text of these two names the failed step in English: only the error's number is used.
    case TErrorKind::TagTempFileFailed:
      return Text("die temporäre Datei ließ sich nicht anlegen oder einsetzen: %1").arg(GermanCause(e.SystemError));
    case TErrorKind::JournalNotWritten:
      return Text("das Schreibprotokoll ließ sich nicht anlegen: %1").arg(GermanCause(e.SystemError));
    case TErrorKind::JobStopped:
      // Number is the signal that ended the job; SignalName turns it into its name.
      return Text("nicht bearbeitet: der Vorgang wurde durch %1 beendet")
          .arg(QLatin1String(SignalName(static_cast<int>(e.Number))));
    case TErrorKind::FileNotFound: return Text("Datei nicht gefunden");
    case TErrorKind::FileNotRegular: return Text("keine gewöhnliche Datei");
    case TErrorKind::FileNotOpened:
      return Text("die Datei lässt sich nicht öffnen: %1").arg(GermanSystemError(e.SystemError, e.System));
    // The tag library's error box.
    case TErrorKind::FrameTooLarge:
      // System is the frame's name, Number its size and Number2 the limit. Number3 is only the
      // part after the dot: 3 gives "Version 2.3".
      return Text("Der Frame %1 enthält %2 Bytes, mehr als die %3 Bytes, die das Größenfeld eines Frames der "
                  "Version 2.%4 fassen kann. Der Tag wurde nicht geschrieben.")
          .arg(e.System)
          .arg(e.Number)
          .arg(e.Number2)
          .arg(e.Number3);
    case TErrorKind::TagTooLarge:
      return Text("Der Tag wäre %1 Bytes groß, mehr als die %2 Bytes, die das Größenfeld eines ID3v2-Tags fassen "
                  "kann. Der Tag wurde nicht geschrieben.")
          .arg(e.Number)
          .arg(e.Number2);
    case TErrorKind::DeviceNotSeekable:
      return Text("Ein Tag kann nur auf ein Gerät geschrieben werden, auf dem sich die Position setzen lässt.");
    case TErrorKind::TooManyFrames:
      return Text("Der ID3v2-Tag enthält mehr als %1 Frames; der Rest wird nicht gelesen.").arg(e.Number);
    case TErrorKind::FrameSizeTooSmall:
      return Text("Frame %1: seine Größe (%2) ist kleiner als seine Gruppen- und Datenlängen-Bytes.")
          .arg(e.System)
          .arg(e.Number);
    case TErrorKind::TagOutOfMemory: return Text("Nicht genug Arbeitsspeicher beim Lesen des ID3v2-Tags.");
    case TErrorKind::TagUnknownError: return Text("Unbekannter Fehler beim Lesen oder Schreiben des Tags.");
    // Text from outside (a library, the C++ runtime): shown as it is.
    case TErrorKind::UnexpectedError: return e.System.isEmpty() ? Text("Unbekannter Fehler.") : e.System;
    default: break;
  }
  // Reached by the kinds without a case above. An empty detail means the kind is unknown here too,
  // and the caller gets an empty string. Without a path the detail stands alone; with one it is
  // framed, as in: Die Datei "a.png" ist kein gültiges PNG-Bild: keine PNG-Datei.
  const QString detail = GermanDecoderDetail(e);
  if (detail.isEmpty()) return {};
  if (e.Path.isEmpty()) return detail;
  return Text("Die Datei \"%1\" ist kein gültiges %2-Bild: %3").arg(e.Path, e.Format, detail);
}

}  // namespace

// The system's reason: German for the errors a user meets; else the system's
// own text, framed as a system error when the system named a number.
QString GermanSystemError(int error, const QString& systemText) {
  // The table comes first even when a system text is given, so that text is used just for the
  // numbers the table lacks.
  if (const char* known = KnownGermanErrno(error)) return Text(known);
  // No number means the system reported nothing, so the given text is passed on unframed. It may
  // be empty.
  if (error == 0) return systemText;
  // For 24 without a text this gives "Systemfehler 24"; with "Too many open files" it gives
  // "Systemfehler: Too many open files".
  return systemText.isEmpty() ? Text("Systemfehler %1").arg(error) : Text("Systemfehler: %1").arg(systemText);
}

// Returns nothing for a code without a German text, so that a caller can choose its own fallback,
// as ResultCodeText does. A new code in rc needs a case here, or users see just its number.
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

// Never returns an empty text: a code without a sentence is shown by its number.
QString ResultCodeText(TResultCode code) {
  if (std::optional<QString> text = GermanResultText(code)) return *text;
  return Text("Fehlercode %1").arg(code);
}

// Copies the file's error number, text and failed stage into a temporary record, so that a
// TSafeFile still at hand is described in the same words as a stored error. The record's kind
// stays unset, since GermanStageFailure does not look at it. The values are those of the moment of
// the call.
QString GermanSafeFileFailure(const TSafeFile& file) {
  TCoreError e;
  e.SystemError = file.ErrorNumber();
  e.System = file.ErrorString();
  e.Number = static_cast<int>(file.FailedStage());
  return GermanStageFailure(e);
}

QString GermanError(const TCoreError& error) {
  const QString text = GermanWords(error);
  // An unknown kind gives an empty result even when Source is set, because a source followed by
  // nothing would tell the user little. Otherwise a source "a.mp3" with FileNotFound becomes
  // "a.mp3: Datei nicht gefunden".
  return error.Source.isEmpty() || text.isEmpty() ? text : error.Source + QStringLiteral(": ") + text;
}

// Builds a short summary and a list with one line per affected file. Files that failed come before
// those a cancelled job did not reach.
std::optional<TJobWarning> JobWarning(const TFileJobReport& report) {
  const int failed = static_cast<int>(report.Failed.size());
  const int notDone = static_cast<int>(report.NotDone.size());
  // Returns nothing when every file went through, so the caller has no warning to show.
  if (failed == 0 && notDone == 0) return std::nullopt;
  QStringList sentences;
  QStringList lines;
  if (failed > 0) {
    // One file needs a sentence of its own, since noun and verb both change in German.
    sentences << (failed == 1 ? Text("1 Datei konnte nicht geändert werden.")
                              : Text("%1 Dateien konnten nicht geändert werden.").arg(failed));
    for (const TFileFailure& f : report.Failed) {
      // The code's reason, then the file's own and how the write failed
      // where core names them.
      QString line = FileNamePart(f.Path) + QStringLiteral(": ") + ResultCodeText(f.Code);
      // Reason and Problem are independent: each one that is set adds its own brackets, in this
      // order. A WriteError whose Problem is TagWriteFailed with ENOSPC reads "a.mp3: Schreiben
      // fehlgeschlagen (Datenträger voll?) (Schreiben fehlgeschlagen: kein Platz mehr auf dem
      // Datenträger)".
      for (const TCoreError* why : {&f.Reason, &f.Problem}) {
        if (why->IsError()) line += QStringLiteral(" (") + GermanError(*why) + u')';
      }
      lines << line;
    }
  }
  // Not an else: a job can have failures and then be cancelled. With 2 failed and 3 untouched
  // files the summary has two sentences and the list five lines.
  if (notDone > 0) {
    sentences << (notDone == 1 ? Text("Abgebrochen: 1 Datei wurde nicht bearbeitet.")
                               : Text("Abgebrochen: %1 Dateien wurden nicht bearbeitet.").arg(notDone));
    for (const QString& path : report.NotDone) lines << FileNamePart(path) + Text(": nicht bearbeitet (abgebrochen)");
  }
  // The sentences form one line of running text, while the files are separated by line breaks.
  return TJobWarning{sentences.join(u' '), lines.join(u'\n')};
}

}  // namespace jz
