#include "base/io_util.h"

#include <QIODevice>

#include <algorithm>

namespace jz {

qint64 ReadFully(QIODevice& device, char* data, qint64 n) {
  qint64 total = 0;
  while (total < n) {
    const qint64 got = device.read(data + total, n - total);
    if (got <= 0) break;
    total += got;
  }
  return total;
}

QByteArray ReadFully(QIODevice& device, qint64 n) {
  QByteArray out;
  if (n <= 0) return out;
  if (!device.isSequential()) {
    // A declared size is not trusted: allocate only what the device still holds.
    const qint64 bound = std::min(n, std::max<qint64>(0, device.size() - device.pos()));
    out.resize(bound);
    out.resize(ReadFully(device, out.data(), bound));
    return out;
  }
  // A sequential device cannot tell what it holds: grow in steps.
  constexpr qint64 kStep = 1 << 16;
  while (out.size() < n) {
    const qsizetype at = out.size();
    out.resize(at + std::min(kStep, n - at));
    const qint64 got = ReadFully(device, out.data() + at, out.size() - at);
    out.resize(at + got);
    if (got == 0) break;
  }
  return out;
}

}  // namespace jz
