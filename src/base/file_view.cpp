/*
 * Serves each read from the buffered head first and fetches the rest from the descriptor at the
 * matching file offset.
 */
#include "base/file_view.h"

#include "base/io_util.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace jz {

TFileView::TFileView(int fd, qint64 size, QByteArray head) : fd_(fd), size_(size), head_(std::move(head)) {
  QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TFileView::~TFileView() { close(); }

qint64 TFileView::readData(char* data, qint64 maxSize) {
  const qint64 at = pos();
  if (at >= size_ || maxSize <= 0) return 0;
  qint64 want = std::min(maxSize, size_ - at);
  qint64 done = 0;
  if (at < head_.size()) {
    done = std::min<qint64>(want, head_.size() - at);
    std::memcpy(data, head_.constData() + at, static_cast<size_t>(done));
    // With a 100-byte head, 50 bytes wanted at 90 take 10 here and 40 from offset 100.
    if (done == want) return done;
  }
  if (fd_ < 0) {
    overran_ = true;
    return done;
  }
  const qint64 got = PreadFully(fd_, data + done, want - done, at + done);
  // Bytes already copied from the head are delivered even when pread fails.
  if (got < 0) return done > 0 ? done : -1;
  return done + got;
}

}  // namespace jz
