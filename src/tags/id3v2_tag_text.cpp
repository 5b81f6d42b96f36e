#include "tags/frame_ids.h"
#include "tags/genres.h"
#include "tags/id3v2_tag.h"

namespace jz {
namespace {

bool LanguageMatches(const QByteArray& wanted, const QByteArray& actual) {
  return wanted == "*" || wanted.isEmpty() || wanted == actual;
}

}  // namespace

bool TID3v2Tag::IsTextFrameID(QByteArrayView id) {
  return id.size() >= 3 && id[0] == 'T';
}

int TID3v2Tag::IndexOfFrame(int row) const {
  const QByteArray id = FrameIDFor(row);
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameID == id) return int(i);
  }
  return -1;
}

QString TID3v2Tag::GetFrameText(int row) const {
  const int i = IndexOfFrame(row);
  return i < 0 ? QString() : Frames[size_t(i)]->GetText();
}

void TID3v2Tag::SetFrameText(int row, const QString& text) {
  const QByteArray id = FrameIDFor(row);
  if (!IsTextFrameID(id)) return;
  const int i = IndexOfFrame(row);
  if (i >= 0) {
    if (text.isEmpty()) {
      Frames.erase(Frames.begin() + i);
    } else {
      Frames[size_t(i)]->SetText(text);
    }
    return;
  }
  if (text.isEmpty()) return;
  auto frame = std::make_unique<TID3v2Frame>(id, Version);
  frame->AlwaysWriteUnicode = AlwaysWriteUnicode;
  frame->CodePage = CodePage;
  frame->UseCodePage = UseCodePage_;
  frame->SetText(text);
  Frames.push_back(std::move(frame));
}

int TID3v2Tag::IndexOfLanguageFrame(int row, const QByteArray& language, const QString& description) const {
  const QByteArray id = FrameIDFor(row);
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameID != id) continue;
    const TLanguageText fields = Frames[i]->LanguageText();
    if (LanguageMatches(language, fields.Language) &&
        (description == QLatin1String("*") || description == fields.Description)) {
      return int(i);
    }
  }
  return -1;
}

QString TID3v2Tag::GetLanguageFrameText(int row, const QByteArray& language, const QString& description) const {
  const int i = IndexOfLanguageFrame(row, language, description);
  return i < 0 ? QString() : Frames[size_t(i)]->LanguageText().Text;
}

void TID3v2Tag::SetLanguageFrameText(int row, const QByteArray& language, const QString& description,
                                     const QString& text) {
  const QByteArray id = FrameIDFor(row);
  if (!IsValidFrameID(id)) return;
  QByteArray lang = language;
  if (lang != "*" && lang.size() != 3) lang = "eng";
  const QByteArray written = lang == "*" ? QByteArray("eng") : lang;
  const int i = IndexOfLanguageFrame(row, lang, description);
  if (i >= 0) {
    if (text.isEmpty()) {
      Frames.erase(Frames.begin() + i);
    } else {
      Frames[size_t(i)]->SetLanguageText(written, description, text);
    }
    return;
  }
  if (text.isEmpty()) return;
  auto frame = std::make_unique<TID3v2Frame>(id, Version);
  frame->AlwaysWriteUnicode = AlwaysWriteUnicode;
  frame->CodePage = CodePage;
  frame->UseCodePage = UseCodePage_;
  frame->SetLanguageText(written, description, text);
  Frames.push_back(std::move(frame));
}

QString TID3v2Tag::Title() const { return GetFrameText(frTitle); }
void TID3v2Tag::SetTitle(const QString& value) { SetFrameText(frTitle, value); }
QString TID3v2Tag::Artist() const { return GetFrameText(frArtist); }
void TID3v2Tag::SetArtist(const QString& value) { SetFrameText(frArtist, value); }
QString TID3v2Tag::Album() const { return GetFrameText(frAlbum); }
void TID3v2Tag::SetAlbum(const QString& value) { SetFrameText(frAlbum, value); }
QString TID3v2Tag::Track() const { return GetFrameText(frTrack); }
void TID3v2Tag::SetTrack(const QString& value) { SetFrameText(frTrack, value); }
QString TID3v2Tag::Year() const { return GetFrameText(frYear); }

void TID3v2Tag::SetYear(const QString& value) {
  const QString trimmed = value.trimmed();
  bool ok = false;
  const int year = trimmed.toInt(&ok);
  if (!ok || year < 1 || year > 9999) {
    SetFrameText(frYear, QString());
    return;
  }
  SetFrameText(frYear, trimmed.rightJustified(4, QLatin1Char('0')));
}

QString TID3v2Tag::Genre() const { return TagTextToGenre(GetFrameText(frGenre)); }
void TID3v2Tag::SetGenre(const QString& value) { SetFrameText(frGenre, GenreToTagText(value)); }

QString TID3v2Tag::Comment() const { return GetLanguageFrameText(frComment, "*", QString()); }
void TID3v2Tag::SetComment(const QString& value) { SetLanguageFrameText(frComment, "*", QString(), value); }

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
    int number = text.mid(a + 1, b - a - 1).toInt(&ok);
    if (!ok) number = 255;
    number &= 0xFF;
    if (number < GenreList().size()) return GenreList()[number];
  }
  return text;
}

}  // namespace jz
