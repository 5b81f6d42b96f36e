// The file of findings that embed keeps per folder, as the next embed reads
// it: the input is what follows the header (the entry count and the
// entries), given a sound header and hash, so that the entries' parse is
// what gets explored; then a record is looked up.
#include "base/file_names.h"
#include "base/sha256.h"
#include "folder/verified_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir* const dir = new QTemporaryDir;  // for the whole run
  static const QString folder = dir->path() + "/music/";
  static const QString cache = dir->path() + "/cache";
  static const bool made = QDir().mkpath(folder) && QDir().mkpath(cache);
  if (!made) return 0;
  const QByteArray path = jz::EncodeFileName(folder);
  QByteArray bytes("JZVERIF1", 8);
  for (int i = 0; i < 8; ++i) bytes.append(char(quint64(path.size()) >> (56 - 8 * i)));
  bytes += path;
  bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  bytes += jz::Sha256(bytes);
  const QString file = jz::TVerifiedFiles(cache, folder).FilePath();
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) return 0;
  }
  const jz::TVerifiedFiles verified(cache, folder);
  (void)verified.KeptCount();
  (void)verified.KnownRecord(folder + QStringLiteral("a.mp3"));
  return 0;
}
