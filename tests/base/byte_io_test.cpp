#include "base/byte_io.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

TEST(ByteReaderTest, ReadsBigEndianAndSyncsafeIntegers) {
  const QByteArray bytes = QByteArray::fromHex("0102030405060708097f7f7f7f");
  TByteReader r(bytes);
  EXPECT_EQ(r.U8(), 0x01u);
  EXPECT_EQ(r.U16(), 0x0203u);
  EXPECT_EQ(r.U24(), 0x040506u);
  EXPECT_EQ(r.U32(), 0x0708097Fu);
  EXPECT_EQ(r.Remaining(), 3);
  EXPECT_TRUE(r.Ok());
  // Syncsafe decoding of the largest 28-bit value and of bytes with the top bit set.
  EXPECT_EQ(TByteReader(QByteArray::fromHex("7f7f7f7f")).Syncsafe32(), 0x0FFFFFFFu);
  EXPECT_EQ(TByteReader(QByteArray::fromHex("00000180")).Syncsafe32(), 0x100u);
  EXPECT_EQ(ReadSyncsafeAt("\x00\x00\x01\x7f"), 0xFFu);
  EXPECT_EQ(ReadU32At("\x12\x34\x56\x78"), 0x12345678u);
}

TEST(ByteReaderTest, AReadPastTheEndReadsNothingAndStaysFailed) {
  const QByteArray bytes = QByteArray::fromHex("aabbcc");
  TByteReader r(bytes);
  EXPECT_EQ(r.U16(), 0xAABBu);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Position(), 2);  // nothing consumed by the failed read
  EXPECT_EQ(r.U8(), 0u);       // stays failed although one byte is left
  EXPECT_TRUE(r.Bytes(1).isEmpty());

  TByteReader s(bytes);
  EXPECT_FALSE(s.Skip(4));
  EXPECT_FALSE(s.Ok());
  TByteReader t(bytes);
  EXPECT_TRUE(t.Seek(3));
  EXPECT_TRUE(t.AtEnd());
  EXPECT_FALSE(t.Seek(4));
  EXPECT_FALSE(TByteReader(bytes).Bytes(-1).size() > 0);
}

TEST(ByteWriterTest, WritesWhatTheReaderReads) {
  QByteArray out;
  TByteWriter(out).U8(0x01).U16(0x0203).U24(0x040506).U32(0x0708090A).Syncsafe32(0x0FFFFFFF).Bytes("ID");
  EXPECT_EQ(out.toHex(), QByteArray("0102030405060708090a7f7f7f7f4944"));
  TByteReader r(out);
  r.Skip(10);
  EXPECT_EQ(r.Syncsafe32(), 0x0FFFFFFFu);
  EXPECT_EQ(r.Bytes(2), QByteArrayView("ID"));
}

TEST(AllZeroBytesTest, FindsASingleNonZeroByteAtAnyPlace) {
  // Lengths around the 8- and 64-byte steps, a non-zero byte at every place.
  for (qint64 n : {0, 1, 7, 8, 9, 63, 64, 65, 100, 127, 128, 129}) {
    QByteArray bytes(n + 1, '\0');
    bytes[n] = '\x01';  // just behind the range: never looked at
    EXPECT_TRUE(AllZeroBytes(bytes.constData(), n)) << n;
    for (qint64 at = 0; at < n; ++at) {
      QByteArray one(n, '\0');
      one[at] = char(0x80);
      EXPECT_FALSE(AllZeroBytes(one.constData(), n)) << n << " " << at;
    }
  }
}

}  // namespace
}  // namespace jz
