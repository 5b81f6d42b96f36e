/*
 * Wraps a memory buffer and counts the bytes and calls that pass through, refusing or shortening
 * them once a limit is reached.
 */
#include "support/fault_device.h"

#include <stdexcept>

namespace jz::test {

TFaultDevice::TFaultDevice(const QByteArray& content) {
  setData(content);
}

qint64 TFaultDevice::writeData(const char* data, qint64 length) {
  // Counted before the check, so refused calls are included.
  ++writeCalls_;
  if (WriteCallLimit >= 0 && writeCalls_ > WriteCallLimit) {
    failed_ = true;
    return -1;
  }
  qint64 allowed = length;
  if (WriteByteLimit >= 0) {
    // With a limit of 10 and 8 bytes written, a write of 5 stores 2 and returns 2; the next one
    // returns -1.
    allowed = qMin(length, qMax<qint64>(0, WriteByteLimit - bytesWritten_));
    if (allowed < length) failed_ = true;
    if (allowed == 0 && length > 0) return -1;
  }
  const qint64 n = QBuffer::writeData(data, allowed);
  if (n > 0) bytesWritten_ += n;
  return n;
}

qint64 TFaultDevice::readData(char* data, qint64 maxLength) {
  if (!ReadThrows.empty()) {
    failed_ = true;
    throw std::runtime_error(ReadThrows);
  }
  qint64 allowed = maxLength;
  if (ReadByteLimit >= 0) {
    allowed = qMin(maxLength, qMax<qint64>(0, ReadByteLimit - bytesRead_));
    // Judged by the size asked for, even if the data ends before the limit.
    if (allowed < maxLength) failed_ = true;
    if (allowed == 0 && maxLength > 0) return -1;
  }
  const qint64 n = QBuffer::readData(data, allowed);
  if (n > 0) bytesRead_ += n;
  return n;
}

}  // namespace jz::test
