#include "app/core_texts.h"

#include "folder/file_job.h"

#include <gtest/gtest.h>

#include <string>

namespace jz::test {
namespace {

// Every result code that core names has a German reason in the window. A new
// code gets an English text in core; without a German one this test fails.
TEST(CoreTextsTest, EveryResultCodeThatCoreNamesHasAGermanReason) {
  int named = 0;
  for (int value = 0; value < 256; ++value) {
    const auto code = static_cast<TResultCode>(value);
    const QString english = DescribeResultCode(code);
    const bool coreNamesIt = english != QStringLiteral("error code %1").arg(value);
    const std::optional<QString> german = GermanResultText(code);
    EXPECT_EQ(german.has_value(), coreNamesIt) << "code " << value << ": " << english.toStdString();
    if (!german) continue;
    ++named;
    EXPECT_NE(*german, english) << value;
    EXPECT_FALSE(german->isEmpty()) << value;
  }
  EXPECT_GE(named, 19) << "codes 0 to 19 less the unused 5";
  EXPECT_EQ(ResultCodeText(200), QStringLiteral("Fehlercode 200"));
}

struct TMessageCase {
  const char* Name;
  const char* Core;
  const char* German;
};

class CoreMessageTest : public ::testing::TestWithParam<TMessageCase> {};

TEST_P(CoreMessageTest, KnownEnglishMessagesBecomeGermanWithTheirArguments) {
  EXPECT_EQ(GermanCoreMessage(QString::fromUtf8(GetParam().Core)), QString::fromUtf8(GetParam().German));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CoreMessageTest,
    ::testing::Values(
        TMessageCase{"PlaylistNotCreated", "Cannot create /m/list.m3u: Zugriff verweigert",
                     "/m/list.m3u kann nicht angelegt werden: Zugriff verweigert"},
        TMessageCase{"PlaylistNotWritten", "Cannot write /m/list.m3u: Kein Platz", "/m/list.m3u kann nicht geschrieben werden: Kein Platz"},
        TMessageCase{"DownloadNotWritten", "Cannot write file \"/m/front.jpg\": Zugriff verweigert",
                     "Die Datei \"/m/front.jpg\" kann nicht geschrieben werden: Zugriff verweigert"},
        TMessageCase{"ReadTimeout", "Read timed out: no data for 5000 ms.", "Zeitüberschreitung: 5000 ms lang keine Daten empfangen."},
        TMessageCase{"AnswerTooLarge", "The answer is larger than 1048576 bytes.", "Die Antwort ist größer als 1048576 Bytes."},
        TMessageCase{"StatusWithoutLine", "HTTP status 503", "HTTP-Status 503"},
        TMessageCase{"NoConnection", "Failed to connect to 127.0.0.1 port 9: Connection refused",
                     "Keine Verbindung zu 127.0.0.1 port 9: Connection refused"},
        TMessageCase{"JpegCutShort", "Die Datei \"/m/a.jpg\" ist kein gültiges JPEG-Bild: Premature end of JPEG file",
                     "Die Datei \"/m/a.jpg\" ist kein gültiges JPEG-Bild: die Datei endet vorzeitig"},
        TMessageCase{"NotAPng", "Die Datei \"/m/a.png\" ist kein gültiges PNG-Bild: not a PNG file",
                     "Die Datei \"/m/a.png\" ist kein gültiges PNG-Bild: keine PNG-Datei"},
        TMessageCase{"UnknownDecoderDetail", "Die Datei \"/m/a.bmp\" ist kein gültiges BMP-Bild: bitmap with 3 planes",
                     "Die Datei \"/m/a.bmp\" ist kein gültiges BMP-Bild: die Bilddaten sind beschädigt oder unvollständig"},
        TMessageCase{"PercentInAnArgumentStays", "Cannot create /m/100%2.m3u: x", "/m/100%2.m3u kann nicht angelegt werden: x"},
        TMessageCase{"TagTooLarge",
                     "The tag would be 300000000 bytes large, more than the 268435465 bytes that the size field of an "
                     "ID3v2 tag can hold. The tag was not written.",
                     "Der Tag wäre 300000000 Bytes groß, mehr als die 268435465 Bytes, die das Größenfeld eines "
                     "ID3v2-Tags fassen kann. Der Tag wurde nicht geschrieben."},
        TMessageCase{"FrameTooLarge",
                     "The frame PIC holds 17000000 bytes, more than the 16777215 bytes that the size field of a version "
                     "2.2 frame can hold. The tag was not written.",
                     "Der Frame PIC enthält 17000000 Bytes, mehr als die 16777215 Bytes, die das Größenfeld eines "
                     "Frames der Version 2.2 fassen kann. Der Tag wurde nicht geschrieben."},
        TMessageCase{"GermanStaysAsItIs", "Ups, die Datei ist nicht mehr da...", "Ups, die Datei ist nicht mehr da..."}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

TEST(CoreTextsTest, TheJobWarningCountsFailuresAndFilesNotReached) {
  TFileJobReport report;
  EXPECT_FALSE(JobWarning(report).has_value()) << "no message on success";
  report.Failed.push_back({QStringLiteral("/m/a.mp3"), rc::CannotOpenForWrite, QStringLiteral("english")});
  std::optional<TJobWarning> one = JobWarning(report);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->Text, QStringLiteral("1 Datei konnte nicht geändert werden."));
  EXPECT_EQ(one->Details, QStringLiteral("a.mp3: ") + ResultCodeText(rc::CannotOpenForWrite));
  report.Failed.push_back({QStringLiteral("/m/b.mp3"), rc::NoAudio, QString()});
  report.NotDone = {QStringLiteral("/m/c.mp3")};
  std::optional<TJobWarning> both = JobWarning(report);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->Text,
            QStringLiteral("2 Dateien konnten nicht geändert werden. Abgebrochen: 1 Datei wurde nicht bearbeitet."));
  EXPECT_EQ(both->Details.split(u'\n').size(), 3);
  EXPECT_TRUE(both->Details.endsWith(QStringLiteral("c.mp3: nicht bearbeitet (abgebrochen)")));
}

TEST(CoreTextsTest, AFilesOwnReasonIsAddedInGermanWhenItIsKnown) {
  TFileJobReport report;
  report.Failed.push_back({QStringLiteral("/m/a.mp3"), rc::NotReadCleanly,
                           QStringLiteral("the tag's padding holds 3 non-zero bytes at offset 200 (data this program "
                                          "does not read); not written over")});
  report.Failed.push_back({QStringLiteral("/m/b.mp3"), rc::NotReadCleanly, QStringLiteral("some English sentence")});
  const std::optional<TJobWarning> warning = JobWarning(report);
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->Details.split(u'\n'),
            (QStringList{QStringLiteral("a.mp3: ") + ResultCodeText(rc::NotReadCleanly) +
                             QStringLiteral(" (die Füllbytes des Tags enthalten ab Byte 200 3 Bytes ungleich null "
                                            "(Daten, die dieses Programm nicht liest); nicht überschrieben)"),
                         QStringLiteral("b.mp3: ") + ResultCodeText(rc::NotReadCleanly)}));
}

}  // namespace
}  // namespace jz::test
