#pragma once

#include <QBuffer>
#include <QByteArray>

#include <string>

namespace jz::test {

// A memory device that starts failing: after a number of bytes written or
// read, or after a number of write calls. A write that crosses the byte limit
// stores the bytes before the limit and reports only those (a short write);
// once the limit is reached every further write returns -1. Reads behave
// alike. A limit of -1 means none. With ReadThrows set, every read raises
// std::runtime_error with that message instead, as a failing lower layer may.
class TFaultDevice : public QBuffer {
 public:
  explicit TFaultDevice(const QByteArray& content);

  qint64 WriteByteLimit = -1;
  qint64 WriteCallLimit = -1;
  qint64 ReadByteLimit = -1;
  std::string ReadThrows;

  qint64 BytesWritten() const { return bytesWritten_; }
  qint64 WriteCalls() const { return writeCalls_; }
  qint64 BytesRead() const { return bytesRead_; }
  // True once a write or read was refused or cut short.
  bool Failed() const { return failed_; }

 protected:
  qint64 writeData(const char* data, qint64 length) override;
  qint64 readData(char* data, qint64 maxLength) override;

 private:
  qint64 bytesWritten_ = 0;
  qint64 bytesRead_ = 0;
  qint64 writeCalls_ = 0;
  bool failed_ = false;
};

}  // namespace jz::test
