#pragma once

#include "tags/code_page.h"
#include "tags/result_codes.h"

#include <QByteArray>
#include <QString>

#include <array>

class QIODevice;

namespace jz {

// The ID3v1 tag in the last 128 bytes of an MP3 file (read only). Fields
// are kept as raw bytes and decoded on access.
class TID3v1Tag {
 public:
  TID3v1Tag();

  // Resets the tag fields; leaves UseCodePage and CodePage alone.
  void Clear();
  // rc::Success tag read; rc::ReadError fewer than 128 bytes; rc::NoTag no
  // tag; rc::OtherError an error (reported).
  TResultCode ReadFromStream(QIODevice& stream);

  QString Title() const;
  QString Artist() const;
  QString Album() const;
  QString Comment() const;
  // The genre list's name for numbers up to 125, else empty.
  QString Genre() const;
  // Decimal track number, "0" when there is none.
  QString Track() const;
  // The 4 raw year bytes, NUL bytes included.
  QByteArray Year() const;

  quint8 TrackNumber() const { return TrackNumber_; }
  quint8 GenreNumber() const { return GenreNumber_; }

  // The last read found a tag; the tag found is ID3v1.1.
  bool Exists = false;
  bool IsVersion11 = false;
  bool UseCodePage = false;
  TCodePage CodePage;

 private:
  QString DecodeField(const std::array<char, 30>& field) const;

  std::array<char, 30> Title_{};
  std::array<char, 30> Artist_{};
  std::array<char, 30> Album_{};
  std::array<char, 30> Comment_{};
  quint8 TrackNumber_ = 0;
  std::array<char, 4> Year_{};
  quint8 GenreNumber_ = 0;
};

}  // namespace jz
