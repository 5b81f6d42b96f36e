#include "tags/id3v1_tag.h"

#include "base/byte_io.h"
#include "base/error_report.h"
#include "base/io_util.h"
#include "base/text_codec.h"
#include "tags/genres.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <exception>

namespace jz {

namespace {
constexpr qint64 kTagSize = 128;
// The highest genre number an ID3v1 tag may name.
constexpr int kLastId3v1Genre = 125;
}  // namespace

TID3v1Tag::TID3v1Tag() : CodePage(DefaultCodePage()) { Clear(); }

void TID3v1Tag::Clear() {
  Title_.fill(0);
  Artist_.fill(0);
  Album_.fill(0);
  Comment_.fill(0);
  Year_.fill(0);
  TrackNumber_ = 0;
  GenreNumber_ = 0;
  Exists = false;
  IsVersion11 = false;
}

TResultCode TID3v1Tag::ReadFromStream(QIODevice& stream, qint64 streamSize) {
  Clear();
  try {
    const qint64 size = streamSize >= 0 ? streamSize : stream.size();
    if (size < kTagSize || !stream.seek(size - kTagSize)) return rc::ReadError;
    char b[kTagSize];
    if (ReadFully(stream, b, kTagSize) != kTagSize) return rc::ReadError;
    // "TAG", title, artist, album (30 bytes each), year (4), comment (30),
    // genre (1). In ID3v1.1 the comment's last two bytes are a zero and
    // the track number.
    TByteReader r(b, kTagSize);
    if (r.Bytes(3) != QByteArrayView("TAG")) return rc::NoTag;
    Exists = true;
    const auto copy = [](QByteArrayView from, auto& to) { std::memcpy(to.data(), from.data(), size_t(from.size())); };
    copy(r.Bytes(30), Title_);
    copy(r.Bytes(30), Artist_);
    copy(r.Bytes(30), Album_);
    copy(r.Bytes(4), Year_);
    const QByteArrayView comment = r.Bytes(30);
    GenreNumber_ = r.U8();
    IsVersion11 = comment[28] == 0 && comment[29] != 0;
    copy(IsVersion11 ? comment.first(28) : comment, Comment_);
    TrackNumber_ = IsVersion11 ? quint8(comment[29]) : 0;
    return rc::Success;
  } catch (const std::exception& e) {
    ReportError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportError(TCoreError(TErrorKind::TagUnknownError).WithNumber(3));
  }
  return rc::OtherError;
}

QString TID3v1Tag::DecodeField(const std::array<char, 30>& field) const {
  // A field of zeros (every field of a file without the tag) decodes to
  // zeros in every code page, which trimming leaves empty: no decoding.
  if (std::all_of(field.begin(), field.end(), [](char c) { return c == '\0'; })) return QStringLiteral("");
  const QByteArrayView bytes(field.data(), qsizetype(field.size()));
  if (UseCodePage) {
    const QString text = DecodeCodePage(CodePage.Number, bytes);
    if (!text.isEmpty()) return TrimControls(text);
  }
  return TrimControls(DecodeWindows1252(bytes));
}

QString TID3v1Tag::Title() const { return DecodeField(Title_); }
QString TID3v1Tag::Artist() const { return DecodeField(Artist_); }
QString TID3v1Tag::Album() const { return DecodeField(Album_); }
QString TID3v1Tag::Comment() const { return DecodeField(Comment_); }

QString TID3v1Tag::Genre() const {
  if (GenreNumber_ > kLastId3v1Genre) return QString();
  const QStringList& list = GenreList();
  return GenreNumber_ < list.size() ? list.at(GenreNumber_) : QString();
}

QString TID3v1Tag::Track() const { return QString::number(TrackNumber_); }

QByteArray TID3v1Tag::Year() const { return QByteArray(Year_.data(), qsizetype(Year_.size())); }

}  // namespace jz
