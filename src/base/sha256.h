#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace jz {

// Which compression function a hash runs: the fastest this CPU offers, or
// the portable one (tests use it to check both on a CPU with the SHA
// instructions).
enum class TSha256Path { Fastest, Portable };

// SHA-256, fed in pieces. On x86 CPUs with the SHA extensions the blocks go
// through those instructions (chosen once per process), elsewhere through
// plain C++; both give the same digest.
class TSha256 {
 public:
  explicit TSha256(TSha256Path path = TSha256Path::Fastest);

  void Add(QByteArrayView bytes);
  // The 32-byte digest of everything added so far; more may be added after.
  QByteArray Result() const;

  // True when TSha256Path::Fastest runs the CPU's SHA instructions.
  static bool UsesShaInstructions();

 private:
  using TBlockFunction = void (*)(quint32* state, const uchar* blocks, qsizetype count);

  TBlockFunction compress_;
  quint32 state_[8];
  uchar buffer_[64];
  qsizetype buffered_ = 0;
  quint64 length_ = 0;
};

// The 32-byte SHA-256 digest of the bytes.
QByteArray Sha256(QByteArrayView bytes);

}  // namespace jz
