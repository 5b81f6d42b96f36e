/*
 * Compares the last suffix in lower case: "Mix.M3U8" stays unchanged, "mix.m3u.txt" becomes
 * "mix.m3u.txt.m3u".
 */
#include "app/playlist_file_name.h"

#include <QFileInfo>

namespace jz {

QString PlaylistFileName(const QString& chosenPath) {
  const QString extension = QFileInfo(chosenPath).suffix().toLower();
  if (extension == QLatin1String("m3u") || extension == QLatin1String("m3u8")) return chosenPath;
  return chosenPath + QStringLiteral(".m3u");
}

}  // namespace jz
