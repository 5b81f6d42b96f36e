#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace jz::test {

// A random-access device over bytes that hands out at most `chunk` bytes per
// read call, as pipes, sockets and some file systems do.
class TShortReadDevice : public QIODevice {
 public:
  TShortReadDevice(QByteArray bytes, qint64 chunk) : bytes_(std::move(bytes)), chunk_(chunk) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return bytes_.size(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 at = pos();
    if (at >= bytes_.size()) return 0;
    const qint64 n = std::min({maxSize, chunk_, qint64(bytes_.size()) - at});
    std::memcpy(data, bytes_.constData() + at, static_cast<size_t>(n));
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 chunk_;
};

}  // namespace jz::test
