#pragma once

#include <QByteArray>
#include <QIODevice>

namespace jz {

// A read-only, seekable view of a regular file whose size the caller knows
// (from the open's fstat): its first bytes from a buffer that holds them
// already, the rest read with pread at the device's position. Asking for the
// size or seeking costs no system call (a QFile makes one for each), and
// reads are unbuffered: the device reads exactly what is asked for.
//
// Without a descriptor (fd < 0) the view holds only the buffer: a read
// beyond it delivers nothing more and sets Overran(), so that a reader that
// was given too little can tell.
//
// The view never closes the descriptor.
class TFileView final : public QIODevice {
 public:
  TFileView(int fd, qint64 size, QByteArray head = QByteArray());
  ~TFileView() override;
  TFileView(const TFileView&) = delete;
  TFileView& operator=(const TFileView&) = delete;

  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }

  // The buffer's bytes from offset on, when it holds length of them there;
  // else nullptr. Valid while the view lives.
  const char* HeadAt(qint64 offset, qint64 length) const {
    return offset >= 0 && length >= 0 && offset + length <= head_.size() ? head_.constData() + offset : nullptr;
  }

  // A read wanted bytes beyond the buffer that no descriptor could give.
  bool Overran() const { return overran_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  int fd_;
  qint64 size_;
  QByteArray head_;
  bool overran_ = false;
};

}  // namespace jz
