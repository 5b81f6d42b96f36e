#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace jz::test {

// A picture frame of a file's ID3v2 tag as TagLib reads it: the peer's view
// of what this program wrote.
struct TTagLibPicture {
  QByteArray Mime;
  int Type = -1;
  QString Description;
  QByteArray Bytes;
};

// The picture frames TagLib finds in the file's ID3v2 tag, in tag order;
// none when it finds no tag.
std::vector<TTagLibPicture> TagLibPictures(const QString& path);

// The first front cover (type 3) among them, if any.
std::optional<TTagLibPicture> TagLibFrontCover(const QString& path);

}  // namespace jz::test
