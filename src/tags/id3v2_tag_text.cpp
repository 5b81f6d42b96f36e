/*
 * Reads and writes the tag's text fields by mapping each row to a frame ID and searching the frame
 * list for its first match. Plain text frames go by ID alone; language frames also match on
 * language and description. Setting an empty text erases the frame, so clearing a field leaves no
 * empty frame behind. The named accessors are built on these two paths, with extra conversion for
 * year and genre.
 */
#include "tags/frame_ids.h"
#include "tags/genres.h"
#include "tags/id3v2_tag.h"

namespace jz {
namespace {

// "*" and an empty wanted language both match any frame; otherwise the bytes must be equal,
// including case.
bool LanguageMatches(const QByteArray& wanted, const QByteArray& actual) {
  return wanted == "*" || wanted.isEmpty() || wanted == actual;
}

}  // namespace

bool TID3v2Tag::IsTextFrameID(QByteArrayView id) {
  return id.size() >= 3 && id[0] == 'T';
}

int TID3v2Tag::IndexOfFrame(TFrameRow row) const {
  const QByteArray id = FrameIDFor(row);
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i]->FrameID() == id) return int(i);
  }
  return -1;
}

// A missing frame gives a null QString, so callers can treat absent and empty alike with
// isEmpty().
QString TID3v2Tag::GetFrameText(TFrameRow row) const {
  const int i = IndexOfFrame(row);
  return i < 0 ? QString() : frames_[size_t(i)]->GetText();
}

void TID3v2Tag::SetFrameText(TFrameRow row, const QString& text) {
  const QByteArray id = FrameIDFor(row);
  // A row whose ID does not start with 'T' is silently ignored, which keeps plain text out of
  // frames with another layout.
  if (!IsTextFrameID(id)) return;
  const int i = IndexOfFrame(row);
  if (i >= 0) {
    if (text.isEmpty()) {
      frames_.erase(frames_.begin() + i);
    } else {
      frames_[size_t(i)]->SetText(text);
    }
    return;
  }
  if (text.isEmpty()) return;
  NewFrame(id).SetText(text);
}

int TID3v2Tag::IndexOfLanguageFrame(TFrameRow row, const QByteArray& language, const QString& description) const {
  const QByteArray id = FrameIDFor(row);
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i]->FrameID() != id) continue;
    const TLanguageText fields = frames_[i]->GetLanguageText();
    if (LanguageMatches(language, fields.Language) &&
        (description == QLatin1String("*") || description == fields.Description)) {
      return int(i);
    }
  }
  return -1;
}

QString TID3v2Tag::GetLanguageFrameText(TFrameRow row, const QByteArray& language, const QString& description) const {
  const int i = IndexOfLanguageFrame(row, language, description);
  return i < 0 ? QString() : frames_[size_t(i)]->GetLanguageText().Text;
}

void TID3v2Tag::SetLanguageFrameText(TFrameRow row, const QByteArray& language, const QString& description,
                                     const QString& text) {
  const QByteArray id = FrameIDFor(row);
  if (!IsValidFrameID(id)) return;
  QByteArray lang = language;
  // Here an empty language becomes "eng" before the search, unlike in the getter, where it matches
  // any language.
  if (lang != "*" && lang.size() != 3) lang = "eng";
  // "*" is only a search pattern, so "eng" is stored in its place. A matched frame in another
  // language is therefore relabelled "eng".
  const QByteArray written = lang == "*" ? QByteArray("eng") : lang;
  const int i = IndexOfLanguageFrame(row, lang, description);
  if (i >= 0) {
    if (text.isEmpty()) {
      frames_.erase(frames_.begin() + i);
    } else {
      frames_[size_t(i)]->SetLanguageText(written, description, text);
    }
    return;
  }
  if (text.isEmpty()) return;
  NewFrame(id).SetLanguageText(written, description, text);
}

QString TID3v2Tag::Title() const { return GetFrameText(TFrameRow::Title); }
void TID3v2Tag::SetTitle(const QString& value) { SetFrameText(TFrameRow::Title, value); }
QString TID3v2Tag::Artist() const { return GetFrameText(TFrameRow::Artist); }
void TID3v2Tag::SetArtist(const QString& value) { SetFrameText(TFrameRow::Artist, value); }
QString TID3v2Tag::Album() const { return GetFrameText(TFrameRow::Album); }
void TID3v2Tag::SetAlbum(const QString& value) { SetFrameText(TFrameRow::Album, value); }
QString TID3v2Tag::Track() const { return GetFrameText(TFrameRow::Track); }
void TID3v2Tag::SetTrack(const QString& value) { SetFrameText(TFrameRow::Track, value); }
QString TID3v2Tag::Year() const { return GetFrameText(TFrameRow::Year); }

void TID3v2Tag::SetYear(const QString& value) {
  const QString trimmed = value.trimmed();
  bool ok = false;
  const int year = trimmed.toInt(&ok);
  // Text that is no number, or one outside 1 to 9999, removes the year frame instead of leaving
  // the old value.
  if (!ok || year < 1 || year > 9999) {
    SetFrameText(TFrameRow::Year, QString());
    return;
  }
  // Pads to four characters: " 85 " is trimmed and stored as "0085".
  SetFrameText(TFrameRow::Year, trimmed.rightJustified(4, QLatin1Char('0')));
}

QString TID3v2Tag::Genre() const { return TagTextToGenre(GetFrameText(TFrameRow::Genre)); }
void TID3v2Tag::SetGenre(const QString& value) { SetFrameText(TFrameRow::Genre, GenreToTagText(value)); }

QString TID3v2Tag::Comment() const { return GetLanguageFrameText(TFrameRow::Comment, "*", QString()); }
void TID3v2Tag::SetComment(const QString& value) { SetLanguageFrameText(TFrameRow::Comment, "*", QString(), value); }

// A listed genre gets its index in front, so a name at index 17 is stored as "(17)" plus the name.
// Others are stored as given.
QString GenreToTagText(const QString& genre) {
  const int i = IndexOfGenre(genre);
  if (i < 0) return genre;
  return QLatin1Char('(') + QString::number(i) + QLatin1Char(')') + genre;
}

QString TagTextToGenre(const QString& text) {
  const qsizetype a = text.indexOf(QLatin1Char('('));
  const qsizetype b = text.indexOf(QLatin1Char(')'));
  // Positions counted from 1, 0 when absent: b > a.
  if (b + 1 > a + 1 && b >= 0) {
    bool ok = false;
    // For "(17)Rock", a is 0 and b is 3, so mid(1, 2) yields "17".
    int number = text.mid(a + 1, b - a - 1).toInt(&ok);
    if (!ok) number = 255;
    // Keeps the low eight bits, so the index cannot be negative; 257 selects entry 1.
    number &= 0xFF;
    // A listed number decides the result and the text after the bracket is ignored; otherwise the
    // whole text is returned unchanged.
    if (number < GenreList().size()) return GenreList()[number];
  }
  return text;
}

}  // namespace jz
