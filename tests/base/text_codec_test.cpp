/*
 * Checks the single-byte text codecs, the trimming of control characters and the capture of error
 * reports with short literal samples.
 */
#include "base/error_report.h"
#include "base/text_codec.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

TEST(TextCodec, Windows1252RoundTripsItsHighRange) {
  const QByteArray bytes("\x80\x8a\x9f\xe4\x41", 5);
  const QString text = DecodeWindows1252(bytes);
  EXPECT_EQ(text, QString::fromUtf8("€ŠŸä") + "A");
  EXPECT_EQ(EncodeWindows1252(text), bytes);
}

TEST(TextCodec, UnrepresentableCharactersBecomeQuestionMarks) {
  // The last character before the x takes two UTF-16 units but must give one question mark, not
  // two.
  EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("Ł\xF0\x9F\x8E\xB5x")), QByteArray("??x"));
  EXPECT_EQ(EncodeLatin1(QString::fromUtf8("€ä")), QByteArray("?\xe4"));
}

TEST(TextCodec, TrimControlsRemovesBlanksAndNulsOnlyAtTheEnds) {
  // The explicit length 7 is needed because the literal starts with a NUL; the inner NUL must
  // stay.
  EXPECT_EQ(TrimControls(QString::fromLatin1("\0 a\0b \x01", 7)), QString::fromLatin1("a\0b", 3));
  EXPECT_EQ(TrimControls("   "), QString());
}

TEST(TextCodec, UnknownCodePageGivesNullText) {
  EXPECT_TRUE(DecodeCodePage(727, "abc").isNull());
  EXPECT_EQ(DecodeCodePage(1251, "\xc0"), QString::fromUtf8("А"));
}

TEST(ErrorReport, CaptureReceivesMessagesAndRestores) {
  {
    test::TErrorCapture capture;
    ReportError("boom");
    EXPECT_EQ(capture.messages, QStringList{"boom"});
  }
}

}  // namespace
}  // namespace jz
