/*
 * Answers how large the allocation unit behind a path is, through a function pointer that can be
 * swapped at run time. ClusterSize forwards to whatever Installed holds, so a replacement affects
 * every later call.
 */
#include "tags/cluster_size.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace jz {
namespace {

constexpr qint64 kFallbackClusterSize = 2048;

TClusterSizeFunction& Installed() {
  static TClusterSizeFunction function = &SystemClusterSize;
  return function;
}

bool StatFrameSize(const QString& path, qint64* size) {
  if (path.isEmpty()) return false;
  struct statvfs info {};
  if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) return false;
  *size = static_cast<qint64>(info.f_frsize);
  return true;
}

}  // namespace

qint64 SystemClusterSize(const QString& path) {
  qint64 size = 0;
  if (path.isEmpty()) return kFallbackClusterSize;
  // Querying the folder covers a file that has yet to be created.
  if (!StatFrameSize(path, &size) && !StatFrameSize(QFileInfo(path).absolutePath(), &size)) {
    return kFallbackClusterSize;
  }
  // Clearing the lowest set bit leaves zero just for powers of two: 4096 & 4095 is 0, while 6144 &
  // 6143 is 4096.
  const bool powerOfTwo = size > 0 && (size & (size - 1)) == 0;
  if (!powerOfTwo || size < 512 || size > 65536) return kFallbackClusterSize;
  return size;
}

qint64 ClusterSize(const QString& path) {
  return Installed()(path);
}

TClusterSizeFunction SetClusterSizeFunction(TClusterSizeFunction function) {
  TClusterSizeFunction previous = Installed();
  Installed() = function ? function : &SystemClusterSize;
  return previous;
}

}  // namespace jz
