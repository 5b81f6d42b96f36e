#include "base/sha256.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace jz {
namespace {

// Bytes without a short period, so that a block taken from the wrong place
// changes the digest.
QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  quint32 x = 0x12345678;
  for (qsizetype i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = char(x >> 24);
  }
  return bytes;
}

QByteArray Expected(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

QByteArray Hash(TSha256Path path, QByteArrayView bytes) {
  TSha256 hash(path);
  hash.Add(bytes);
  return hash.Result();
}

// Every case runs through the fastest path (the SHA instructions where the
// CPU has them) and through the portable one.
class Sha256Test : public testing::TestWithParam<TSha256Path> {};

TEST_P(Sha256Test, GivesTheKnownAnswers) {
  const struct {
    QByteArray Message;
    const char* Digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message.left(16).constData());
    EXPECT_EQ(Hash(GetParam(), c.Message).toHex().toStdString(), c.Digest);
  }
}

TEST_P(Sha256Test, MatchesQtAtTheBlockBoundariesWhateverThePieces) {
  for (const qsizetype size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 1000, 100000}) {
    SCOPED_TRACE(size);
    const QByteArray bytes = Pattern(size);
    const QByteArray expected = Expected(bytes);
    EXPECT_EQ(Hash(GetParam(), bytes), expected);

    // Two pieces, split where the buffered tail fills or overflows a block.
    for (const qsizetype split : {qsizetype(1), qsizetype(55), qsizetype(63), qsizetype(64), qsizetype(65),
                                  size / 2, size - 1}) {
      if (split < 0 || split > size) continue;
      SCOPED_TRACE(split);
      TSha256 hash(GetParam());
      hash.Add(QByteArrayView(bytes).first(split));
      hash.Add(QByteArrayView(bytes).sliced(split));
      EXPECT_EQ(hash.Result(), expected);
    }

    // Many pieces of a size that lines up with no block, and the digest
    // taken half way, which must not disturb what follows.
    TSha256 hash(GetParam());
    for (qsizetype at = 0; at < size; at += 37) {
      hash.Add(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(37, size - at)));
      if (at <= size / 2 && size / 2 < at + 37) {
        EXPECT_EQ(hash.Result(), Expected(QByteArrayView(bytes).first(qMin<qsizetype>(at + 37, size))));
      }
    }
    EXPECT_EQ(hash.Result(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Sha256Test, testing::Values(TSha256Path::Fastest, TSha256Path::Portable),
                         [](const testing::TestParamInfo<TSha256Path>& path) {
                           return path.param == TSha256Path::Fastest
                                      ? std::string(TSha256::UsesShaInstructions() ? "ShaInstructions" : "Fastest")
                                      : std::string("Portable");
                         });

TEST(Sha256OneShotTest, MatchesQt) {
  for (const qsizetype size : {0, 3, 64, 70000}) {
    const QByteArray bytes = Pattern(size);
    EXPECT_EQ(Sha256(bytes), Expected(bytes)) << size;
  }
}

}  // namespace
}  // namespace jz
