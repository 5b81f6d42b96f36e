/*
 * Holds the window's wording as compile-time constants, plus Text, which turns one into a QString.
 * The constants are plain UTF-8 bytes, so they have to be converted as UTF-8; read as Latin-1, the
 * umlauts would come out garbled. Some contain %1 or %2, which the caller fills with QString::arg.
 */
#pragma once

// The window's user-interface texts, in one place. An "&" marks the letter
// that Alt reaches (the text shown has no "&").

#include <QString>

namespace jz {

// One of these texts (UTF-8) as a QString.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace jz

namespace jz::texts {

inline constexpr char kMainCaption[] = "Jacketizer";
inline constexpr char kAboutCaption[] = "About Jacketizer";

// Menu.
inline constexpr char kMenuFile[] = "&Datei";
// Entries that share a menu need different marked letters: with a letter used twice, the key only
// moves between the entries instead of triggering one.
inline constexpr char kMenuInstall[] = "&Installieren";
inline constexpr char kMenuUninstall[] = "&Deinstallieren";
inline constexpr char kMenuExtra[] = "E&xtra";
inline constexpr char kMenuPlaylistCreate[] = "&Playlist erstellen";
// The mark stands before the second letter, so the key is B and not the umlaut.
inline constexpr char kMenuAbout[] = "Ü&ber";

// Groups and controls.
inline constexpr char kGroupDirectory[] = "Verzeichnisauswahl";
// The controls' letters are V, C, F, I, G, J, E and M, each used once among them. A new control
// needs another letter, or Alt with it becomes ambiguous.
inline constexpr char kLabelDirectory[] = "&Verzeichnis";
inline constexpr char kButtonSelectDirectory[] = "...";
inline constexpr char kGroupCovers[] = "Coverauswahl";
inline constexpr char kLabelFoundCovers[] = "Verfügbare &Cover";
inline constexpr char kButtonSearchCover[] = "Cover auf &Festplatte suchen";
inline constexpr char kButtonDownloadCover[] = "Cover im &Internet suchen";
inline constexpr char kGroupTag[] = "Cover im ID3-Tag speichern/löschen";
inline constexpr char kLabelCoverSize[] = "Cover&größe im ID3-Tag";
inline constexpr char kButtonJacketize[] = "&Jacketize !";
inline constexpr char kButtonExJacketize[] = "&Exjacketize !";
inline constexpr char kCheckOnlySelected[] = "Nur &markierte Dateien";
inline constexpr char kGroupExisting[] = "Evtl. im ID3-Tag vorhandene Cover";
inline constexpr const char* kCoverSizes[] = {"Originalgröße", "300 x 300 (LastFM-Größe)",
                                             "240 x 240 (Amazon-Cover)", "128 x 128", "64 x 64"};
// The position is the column number. TAudioFileModel takes its column count and headings from this
// array, but CellText picks the record's field by fixed numbers, and the tooltip expects the file
// name in column 3. Whoever moves or adds an entry has to change both.
inline constexpr const char* kColumns[] = {"Interpret", "Titel", "Album", "Dateiname", "Dauer"};
// One width for each heading above, in the same order. The compiler does not compare the two
// lengths, so a new column needs an entry in both arrays.
inline constexpr int kColumnWidths[] = {100, 100, 100, 100, 80};

// Cover candidates.
inline constexpr char kCoverDimensionsPrefix[] = "Größe des gewählten Bildes: ";
inline constexpr char kCoverFileGone[] = "Ups, die Datei ist nicht mehr da...";

// Embed and remove.
inline constexpr char kChooseCoverFirst[] = "Bitte erst ein Cover auswählen";

// Playlist.
inline constexpr char kPlaylistFilter[] = "Winamp-Playlists|*.m3u;*.m3u8";
// Without a dot, unlike the patterns in the filter.
inline constexpr char kPlaylistDefaultExtension[] = "m3u";
inline constexpr char kLibraryErrors[] = "%1 Fehler beim Lesen oder Schreiben der Tags:";
// The singular has no placeholder, so it is used without arg; the plural below takes the count.
inline constexpr char kRecoveredOneFile[] = "1 Datei nach einem unterbrochenen Schreibvorgang wiederhergestellt";
inline constexpr char kRecoveredFiles[] = "%1 Dateien nach einem unterbrochenen Schreibvorgang wiederhergestellt";
inline constexpr char kPlaylistEntriesLeftOut[] =
    "Folgende Dateien konnten nicht in die Playlist aufgenommen werden:";

// Online search.
inline constexpr char kCoverLoadedSaving[] = "Cover geladen. Speichere ...";
// Description and pattern are separated by a vertical bar, not written in Qt's own form with the
// patterns in parentheses.
inline constexpr char kJpegFilter[] = "Jpeg-Bilder|*.jpg";
inline constexpr char kJpegExtension[] = "jpg";
inline constexpr char kPngFilter[] = "PNG-Bilder|*.png";
inline constexpr char kPngExtension[] = "png";

// Pictures from the clipboard.
inline constexpr char kPastedCoverName[] = "front (JacketizerZwischenablage).jpg";
inline constexpr char kPasteNotRegularFile[] = "\"%1\" ist keine gewöhnliche Datei und wird nicht überschrieben.";
// Both values belong in one arg call. With chained calls, a file name that itself contains %1
// would have the reason inserted into it.
inline constexpr char kPasteCannotWrite[] = "Die Datei \"%1\" kann nicht geschrieben werden: %2";

// Folder dialog.
inline constexpr char kSelectDirectoryTitle[] = "Verzeichnis auswählen";

// Context-menu entry.
inline constexpr char kInstallConfirmation[] =
    "Der Jacketizer fügt jetzt dem Kontextmenü der Ordner im Windows Explorer die Option \"Jacketize\" hinzu.";
inline constexpr char kUninstallConfirmation[] =
    "Der Jacketizer wird den Eintrag \"Jacketize\" im Windows-Exlporer wieder entfernen.";

// Long jobs.
inline constexpr char kJobFileOf[] = "Datei %1 von %2";
inline constexpr char kJobPleaseWait[] = "Bitte warten ...";
inline constexpr char kCancelJob[] = "Abbrechen";

// About window.
inline constexpr char kAboutOk[] = "Ok";

}  // namespace jz::texts
