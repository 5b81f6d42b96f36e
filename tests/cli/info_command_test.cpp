// jacketizer-cli info, run as a program: the JSON format, exit statuses and
// what it reports for real encoder and tagger output.

#include "support/cli_run.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/temp_dir.h"
#include "tags/result_codes.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace jz {
namespace {

using test::TTempDir;

using TRun = test::TCliRun;

// Passes no environment of its own, as info is tested on files alone and not on settings or
// servers.
TRun RunInfo(const QStringList& args) { return test::RunCli(QStringLiteral(JZ_CLI_PATH), QStringList{"info"} + args); }

// Returns a value, so it cannot use the ASSERT macros, which need a void function. Output that
// does not parse is reported here and gives an empty array, which the size checks of the callers
// then stop at.
QJsonArray ParseArray(const TRun& run) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(run.Out, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << run.Out.toStdString();
  EXPECT_TRUE(doc.isArray());
  return doc.array();
}

// The slash is joined to the folder at compile time. The names are plain ASCII, so reading them as
// Latin-1 loses nothing.
QString Data(const char* name) { return QStringLiteral(JZ_TEST_DATA_DIR "/") + QLatin1String(name); }

// The keys, in the order they must appear, found one after the other in the text.
void ExpectKeyOrder(const QByteArray& text, const QStringList& keys) {
  // The search goes on behind the last match, so a key that occurs in several objects, such as
  // "title", is found once for each time it is listed.
  qsizetype at = 0;
  for (const QString& key : keys) {
    // Quotes, colon and space belong to the pattern: "type" does not match "typeName", and a value
    // that happens to equal a key is not taken for one. Additional keys in between go unnoticed,
    // so tests compare the object sizes as well.
    const QByteArray needle = "\"" + key.toUtf8() + "\": ";
    const qsizetype found = text.indexOf(needle, at);
    // Ends this helper but not the calling test, which goes on with its own checks.
    ASSERT_GE(found, 0) << "key " << key.toStdString() << " missing or out of order";
    at = found + needle.size();
  }
}

// Builds the 128 bytes of an ID3v1.1 tag: 3 + 30 + 30 + 30 + 4 + 28 = 125, then a zero byte, the
// track and the genre. The zero byte in front of the track is what marks version 1.1. Title and
// year are cut to their fields if too long, so the size holds for longer input too.
QByteArray Id3v1Record(const QByteArray& title, const QByteArray& year, quint8 track, quint8 genre) {
  QByteArray r = "TAG" + title.leftJustified(30, '\0', true) + QByteArray("Artist").leftJustified(30, '\0') +
                 QByteArray(30, '\0') + year.leftJustified(4, '\0', true) + QByteArray(28, '\0');
  r.append('\0');
  r.append(char(track));
  r.append(char(genre));
  return r;
}

// The order is that of the output and the number of entries is compared with the object size, so a
// new key must be added at its place. "frames" stands last because the keys of the frames follow
// it in the text.
const QStringList kId3v2Keys = {"result", "exists", "version", "revision", "unsynchronised", "compressed",
                                "extendedHeader", "experimental", "footer", "unknownFlags", "tagSize", "padding",
                                "usePadding", "frames"};
// Follow the frames within the same id3v2 object, which therefore has 14 + 7 = 21 keys.
const QStringList kId3v2Properties = {"title", "artist", "album", "year", "genre", "track", "comment"};
const QStringList kId3v1Keys = {"result", "exists", "version11", "title", "artist", "album", "yearBytes",
                                "comment", "track", "genre"};
const QStringList kMpegKeys = {"result", "valid", "fileSize", "firstHeaderPosition", "version", "layer", "bitrate",
                               "sampleRate", "channelMode", "frameCount", "duration", "vbr"};
const QStringList kRecordKeys = {"title", "artist", "album", "genre", "year", "comment", "track", "duration",
                                 "fileName"};

// A file built byte by byte: a 4096-byte ID3v2.3 tag with one title frame,
// 4,000,000 bytes of 128 kbit/s frames and an ID3v1 tag among them.
TEST(InfoCommand, JsonKeysOrderAndValues) {
  TTempDir dir;
  // The frame takes 10 bytes of header, 1 for the encoding and 11 characters, 22 in all. With the
  // 10 bytes of the tag header, 4064 bytes of padding are left to reach 4096.
  const QByteArray tag = test::TID3Builder(3).Text("TIT2", "Hello World").Padding(4096 - 10 - 22).Build();
  ASSERT_EQ(tag.size(), 4096);
  // A 128 kbit/s frame at 44100 Hz is 144 * 128000 / 44100 = 417 bytes long, rounded down, so 9591
  // frames take 3,999,447 bytes.
  QByteArray audio = test::MpegFrames(test::MpegFrameFormat(1, 3, 128, 44100), 9591);
  // Fills the gap with 425 zero bytes, so that the part behind the ID3v2 tag is exactly 4,000,000
  // bytes long once the 128 bytes of ID3v1 are added.
  audio += QByteArray(4000000 - 128 - audio.size(), '\0');
  audio += Id3v1Record("Song", "1999", 7, 17);
  const QString path = dir.Write("built.mp3", tag + audio);

  const TRun run = RunInfo({"--json", path});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  // Lists the keys as they appear in the text, with the keys of the single frame between "frames"
  // and the tag's own title.
  QStringList order = {"file", "id3v2"};
  order << kId3v2Keys << "id" << "size" << "statusFlags" << "formatFlags" << "readable" << "text" << kId3v2Properties
        << "id3v1" << kId3v1Keys << "mpeg" << kMpegKeys << "record" << kRecordKeys;
  ExpectKeyOrder(run.Out, order);

  const QJsonArray all = ParseArray(run);
  ASSERT_EQ(all.size(), 1);
  const QJsonObject o = all[0].toObject();
  EXPECT_EQ(o.keys().size(), 5);
  EXPECT_EQ(o["file"].toString(), path);
  const QJsonObject v2 = o["id3v2"].toObject();
  EXPECT_EQ(v2.size(), kId3v2Keys.size() + kId3v2Properties.size());
  EXPECT_EQ(v2["result"].toInt(), rc::Success);
  EXPECT_TRUE(v2["exists"].toBool());
  EXPECT_EQ(v2["version"].toInt(), 3);
  EXPECT_EQ(v2["tagSize"].toInt(), 4096);
  EXPECT_EQ(v2["padding"].toInt(), 4096 - 10 - 22);
  EXPECT_TRUE(v2["usePadding"].toBool());
  EXPECT_EQ(v2["title"].toString(), "Hello World");
  const QJsonArray frames = v2["frames"].toArray();
  ASSERT_EQ(frames.size(), 1);
  const QJsonObject f = frames[0].toObject();
  EXPECT_EQ(f["id"].toString(), "TIT2");
  // The size counts the encoding byte and the 11 characters but not the frame header.
  EXPECT_EQ(f["size"].toInt(), 12);
  EXPECT_EQ(f["statusFlags"].toInt(), 0);
  EXPECT_EQ(f["formatFlags"].toInt(), 0);
  EXPECT_TRUE(f["readable"].toBool());
  EXPECT_EQ(f["text"].toString(), "Hello World");
  // A frame has either text or picture; the key that does not apply is left out instead of being
  // null.
  EXPECT_FALSE(f.contains("picture"));

  const QJsonObject v1 = o["id3v1"].toObject();
  EXPECT_EQ(v1.size(), kId3v1Keys.size());
  EXPECT_TRUE(v1["exists"].toBool());
  EXPECT_TRUE(v1["version11"].toBool());
  EXPECT_EQ(v1["title"].toString(), "Song");
  // The year field is shown as the hex digits of its raw bytes: "1999" is 31 39 39 39. That keeps
  // content that is no number visible.
  EXPECT_EQ(v1["yearBytes"].toString(), "31393939");
  EXPECT_EQ(v1["track"].toString(), "7");
  EXPECT_EQ(v1["genre"].toString(), "Rock");

  const QJsonObject m = o["mpeg"].toObject();
  EXPECT_EQ(m.size(), kMpegKeys.size());
  EXPECT_EQ(m["result"].toInt(), rc::Success);
  EXPECT_TRUE(m["valid"].toBool());
  EXPECT_EQ(m["fileSize"].toInteger(), 4096 + 4000000);
  EXPECT_EQ(m["firstHeaderPosition"].toInteger(), 4096);
  EXPECT_EQ(m["version"].toInt(), 1);
  EXPECT_EQ(m["layer"].toInt(), 3);
  EXPECT_EQ(m["bitrate"].toInt(), 128);
  EXPECT_EQ(m["sampleRate"].toInt(), 44100);
  EXPECT_EQ(m["channelMode"].toInt(), 1);
  // One more than the 9591 frames written: 4,000,000 / 417 gives 9592, so the number follows from
  // the length and is not a count of the headers found.
  EXPECT_EQ(m["frameCount"].toInteger(), 9592);
  // 4,000,000 bytes are 32,000,000 bits, which last 250 seconds at 128 kbit/s.
  EXPECT_EQ(m["duration"].toInt(), 250);
  EXPECT_FALSE(m["vbr"].toBool());

  const QJsonObject rec = o["record"].toObject();
  EXPECT_EQ(rec.size(), kRecordKeys.size());
  // The record joins both tags. The title exists in both and is taken from ID3v2, while artist,
  // year, track and genre are found just in ID3v1 and fill the gaps.
  EXPECT_EQ(rec["title"].toString(), "Hello World");
  EXPECT_EQ(rec["artist"].toString(), "Artist");
  EXPECT_EQ(rec["year"].toString(), "1999");
  EXPECT_EQ(rec["track"].toInt(), 7);
  EXPECT_EQ(rec["genre"].toString(), "Rock");
  EXPECT_EQ(rec["duration"].toInt(), 250);
  EXPECT_EQ(rec["fileName"].toString(), path);
}

// MPEG frames inside the ID3v2 tag are not the audio: the scan starts behind it.
TEST(InfoCommand, ScanStartsBehindTheId3v2Tag) {
  TTempDir dir;
  const auto frameFormat = test::MpegFrameFormat(1, 3, 128, 44100);
  // The frames inside the PRIV content have valid headers, so a scan from the start of the file
  // would stop at them.
  const QByteArray tag = test::TID3Builder(3).Frame("PRIV", "x\0" + test::MpegFrames(frameFormat, 4)).Padding(100).Build();
  // The 50 zero bytes keep the first header away from the end of the tag. The result shows that
  // the scan searches on from there and does not simply report the tag size.
  const QString path = dir.Write("t.mp3", tag + QByteArray(50, '\0') + test::MpegFrames(frameFormat, 10));
  // The same audio without a tag, as a check that the position then counts from the start of the
  // file.
  const QString bare = dir.Write("bare.mp3", QByteArray(50, '\0') + test::MpegFrames(frameFormat, 10));
  const QJsonArray all = ParseArray(RunInfo({"--json", path, bare}));
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0]["mpeg"]["firstHeaderPosition"].toInteger(), tag.size() + 50);
  EXPECT_EQ(all[1]["mpeg"]["firstHeaderPosition"].toInteger(), 50);
  EXPECT_EQ(all[1]["id3v2"]["result"].toInt(), rc::NoTag);
  EXPECT_EQ(all[1]["id3v1"]["result"].toInt(), rc::NoTag);
  EXPECT_FALSE(all[1]["id3v1"]["exists"].toBool());
}

TEST(InfoCommand, MissingAndUnopenableFiles) {
  TTempDir dir;
  const QString good = dir.Write("good.mp3", test::MpegFrames(test::MpegFrameFormat(1, 3, 128, 44100), 5));
  const QString missing = dir.File("missing.mp3");
  // The bad paths stand around a good one: an error must not end the run, and the results keep the
  // order of the arguments. One failure is enough for status 1.
  const TRun run = RunInfo({"--json", missing, good, dir.Path()});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Err.contains("missing.mp3")) << run.Err.toStdString();
  const QJsonArray all = ParseArray(run);
  ASSERT_EQ(all.size(), 3);
  const QJsonObject m = all[0].toObject();
  EXPECT_EQ(m["file"].toString(), missing);
  EXPECT_EQ(m["id3v2"]["result"].toInt(), rc::FileNotFound);
  EXPECT_FALSE(m["id3v2"]["exists"].toBool());
  // A file that cannot be read still gets the complete id3v2 object, which carries the error code.
  // The other parts are null, so a reader can tell "not looked at" from "looked at and empty".
  EXPECT_EQ(m["id3v2"].toObject().size(), kId3v2Keys.size() + kId3v2Properties.size());
  EXPECT_TRUE(m["id3v1"].isNull());
  EXPECT_TRUE(m["mpeg"].isNull());
  EXPECT_TRUE(m["record"].isNull());
  EXPECT_EQ(all[1]["mpeg"]["result"].toInt(), rc::Success);
  // A folder is not opened as a file: not a regular file (17).
  EXPECT_EQ(all[2]["id3v2"]["result"].toInt(), rc::NotRegularFile);
  EXPECT_TRUE(all[2]["mpeg"].isNull());

  EXPECT_EQ(RunInfo({"--json", good}).Exit, 0);
  // The readable form gives the same exit statuses as the JSON form.
  EXPECT_EQ(RunInfo({good}).Exit, 0);
  EXPECT_EQ(RunInfo({missing}).Exit, 1);
}

TEST(InfoCommand, UsageErrors) {
  EXPECT_EQ(RunInfo({}).Exit, 2);
  // An option alone is not enough, at least one file is needed.
  EXPECT_EQ(RunInfo({"--json"}).Exit, 2);
  const TRun bad = RunInfo({"--bogus", Data("sample.mp3")});
  EXPECT_EQ(bad.Exit, 2);
  EXPECT_TRUE(bad.Out.isEmpty());
  // After "--" a name that starts with '-' is a file.
  TTempDir dir;
  // Ten bytes without a frame header, too few for an ID3v1 tag as well.
  dir.Write("-x.mp3", QByteArray(10, 'a'));
  // Started directly and not through RunInfo, because the name has to reach the program with its
  // leading '-'. That needs a relative path and so a working directory of its own.
  QProcess p;
  p.setWorkingDirectory(dir.Path());
  p.start(QStringLiteral(JZ_CLI_PATH), {"info", "--json", "--", "-x.mp3"});
  ASSERT_TRUE(p.waitForFinished(30000));
  // No audio and no tag is a finding and not a failure, so the status stays 0.
  EXPECT_EQ(p.exitCode(), 0);
  const QJsonArray all = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0]["file"].toString(), "-x.mp3");
  EXPECT_EQ(all[0]["mpeg"]["result"].toInt(), rc::NoMpegFrame);
  // -1 stands for no header found, since 0 is a valid position.
  EXPECT_EQ(all[0]["mpeg"]["firstHeaderPosition"].toInteger(), -1);
  // An ID3v1 tag fills the last 128 bytes. A file of 10 bytes has no such place, which gives a
  // read error, whereas the longer untagged file above gives NoTag.
  EXPECT_EQ(all[0]["id3v1"]["result"].toInt(), rc::ReadError);
}

// Control characters come out as \u00XX, an unpaired surrogate as U+FFFD,
// everything else as UTF-8.
TEST(InfoCommand, JsonEscaping) {
  TTempDir dir;
  // UTF-16 with byte order mark: "A", a lone high surrogate, "B", U+1F600, a lone low surrogate.
  QByteArray title = QByteArray::fromHex("01FFFE410000D84200") + QByteArray::fromHex("3DD800DE00DC");
  // The length is given because the text starts with a zero byte, the encoding mark for Latin-1;
  // without it the literal would end there.
  const QByteArray tag = test::TID3Builder(3).Frame("TIT2", title).Frame("TPE1", QByteArray("\0Tab\there\x01!", 11)).Build();
  // Latin-1 bytes that exercise the quote, the backslash, two control characters above the ASCII
  // letters and an accented letter.
  const QByteArray v1 = Id3v1Record("Qu\"ote\\ \x81\x7F \xE9", "1999", 1, 1);
  const QString path = dir.Write("esc \"q\".mp3", tag + test::MpegFrames(test::MpegFrameFormat(1, 3, 128, 44100), 3) + v1);
  const TRun run = RunInfo({"--json", path});
  ASSERT_EQ(run.Exit, 0);
  // The literal is split in front of B, because B is a hex digit and would be read as part of the
  // escape \xBD.
  EXPECT_TRUE(run.Out.contains("\"text\": \"A\xEF\xBF\xBD" "B\xF0\x9F\x98\x80\xEF\xBF\xBD\"")) << run.Out.toStdString();
  EXPECT_TRUE(run.Out.contains("\"Tab\\u0009here\\u0001!\"")) << run.Out.toStdString();
  // The codes 0x81 and 0x7F are escaped with lower-case digits, while 0xE9 comes out as the two
  // UTF-8 bytes C3 A9.
  EXPECT_TRUE(run.Out.contains("\"Qu\\\"ote\\\\ \\u0081\\u007f \xC3\xA9\""));
  EXPECT_TRUE(run.Out.contains("esc \\\"q\\\".mp3"));
  const QJsonArray all = ParseArray(run);
  ASSERT_EQ(all.size(), 1);
  // Reads the same output back, to show that the escapes are valid JSON and restore the original
  // text.
  EXPECT_EQ(all[0]["file"].toString(), path);
  EXPECT_EQ(all[0]["id3v1"]["title"].toString(), QString::fromUtf8("Qu\"ote\\ \u0081\u007f é"));
  // Line ends are the one control character allowed unescaped. The test for c >= 0 is there
  // because char may be signed, and the bytes of UTF-8 sequences would then count as less than
  // 0x20.
  for (char c : run.Out) EXPECT_FALSE(c >= 0 && c < 0x20 && c != '\n') << int(c);
}

TEST(InfoCommand, PictureFrames) {
  TTempDir dir;
  // 10 bytes of header and 100 of filler, so 110 bytes are expected; neither the size nor the
  // digest needs a decodable picture.
  const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(100, 'j');
  const QByteArray tag = test::TID3Builder(3)
                             .Frame("APIC", test::PictureContent(3, "image/jpeg", 3, "Front", jpeg))
                             .Frame("APIC", test::PictureContent(3, "image/png", 200, "Odd", QByteArray()))
                             .Build();
  const QString path = dir.Write("p.mp3", tag + test::MpegFrames(test::MpegFrameFormat(1, 3, 128, 44100), 3));
  const TRun run = RunInfo({"--json", path});
  ASSERT_EQ(run.Exit, 0);
  ExpectKeyOrder(run.Out, {"readable", "picture", "ok", "mime", "type", "typeName", "description", "bytes", "sha256"});
  // at(0) on an empty array gives an undefined value and not a crash, so output that did not parse
  // ends at the size check below.
  const QJsonArray frames = ParseArray(run).at(0)["id3v2"]["frames"].toArray();
  ASSERT_EQ(frames.size(), 2);
  const QJsonObject p0 = frames[0]["picture"].toObject();
  EXPECT_TRUE(p0["ok"].toBool());
  EXPECT_EQ(p0["mime"].toString(), "image/jpeg");
  EXPECT_EQ(p0["type"].toInt(), 3);
  EXPECT_EQ(p0["typeName"].toString(), "Cover (front)");
  EXPECT_EQ(p0["description"].toString(), "Front");
  EXPECT_EQ(p0["bytes"].toInt(), jpeg.size());
  // The digest is worked out from the bytes put in, so it covers the picture data alone, without
  // type, format name or description.
  EXPECT_EQ(p0["sha256"].toString(), QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex()));
  EXPECT_FALSE(frames[0].toObject().contains("text"));
  const QJsonObject p1 = frames[1]["picture"].toObject();
  EXPECT_EQ(p1["type"].toInt(), 200);
  // 200 is no known picture type. The number is kept as it was read, and just the name falls back
  // to "Other".
  EXPECT_EQ(p1["typeName"].toString(), "Other");
  EXPECT_EQ(p1["bytes"].toInt(), 0);
  // A picture without data still gets a digest instead of an empty or missing value.
  EXPECT_EQ(p1["sha256"].toString(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Checks parts of the lines and not the whole output, so the layout around them may change. The
// spaces after the labels do belong to the expected text.
TEST(InfoCommand, HumanReadableOutput) {
  const TRun run = RunInfo({Data("sample.mp3")});
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QString text = QString::fromUtf8(run.Out);
  EXPECT_TRUE(text.contains("ID3v2   result 0 (ok), version 2.3.0")) << text.toStdString();
  EXPECT_TRUE(text.contains("APIC")) << text.toStdString();
  EXPECT_TRUE(text.contains("ID3v1   result 0 (ok), version 1.1")) << text.toStdString();
  EXPECT_TRUE(text.contains("MPEG    result 0 (ok), MPEG-1 Layer 3")) << text.toStdString();
  EXPECT_TRUE(text.contains("Record  artist \"Jacketizer Sängerin\"")) << text.toStdString();
}

// ---------------------------------------------------------------- real files

// Files made by lame 3.100 from generated tones and tagged by eyeD3 0.9.7 or
// mutagen 1.46 (see tests/data/real_mp3_fixtures.md). The mutagen figures
// are what mutagen.mp3.MP3(file).info reported for them.
struct TRealFile {
  // Looked up in the test data folder, and used to mark the failures of this file.
  const char* name;
  int id3v2Version;                // 0: no ID3v2 tag
  std::vector<const char*> frames;  // in file order
  // UTF-8, and null when there is no ID3v2 tag; the comparison is then skipped.
  const char* title;
  const char* artist;
  // ID3v1 (exists when v1Title is not null)
  const char* v1Title;
  // Compared as hex digits, so "2001" is expected as 32303031.
  const char* v1Year;
  const char* v1Track;
  const char* v1Genre;
  // MPEG
  int version, sampleRate, channelMode;
  // Tells how the bitrate below was found: a variable one is an average, a constant one the rate
  // of the frames.
  bool vbr;
  int bitrate, duration, frameCount;  // as the scan computes them
  double mutagenLength;               // seconds
  // In bit/s, where the bitrate above is in kbit/s; the test multiplies by 1000 before it compares
  // them.
  int mutagenBitrate;                 // bit/s
};

// The rows are filled by position, so a field added in the middle of TRealFile moves the values
// behind it and needs a change in each row.
const TRealFile kRealFiles[] = {
    {"lame_cbr128_stereo_eyed3_v23_v1.mp3", 3, {"COMM", "TALB", "TCON", "TIT2", "TPE1", "TRCK"}, "CBR Tone",
     "Test Artist", "CBR Tone", "2001", "4", "Rock", 1, 44100, 1, false, 128, 2, 79, 2.0000, 127997},
    // mutagen writes the en dash of the title as '?' into the ID3v1 tag.
    {"lame_vbr_mono_mutagen_v24_v1.mp3", 4, {"TIT2", "TPE1", "TRCK", "TALB", "TDRC", "TCON", "COMM"},
     "VBR Mono \u2013 Ton", "Mutagen Artist", "VBR Mono ? Ton", "2019", "7", "Electronic", 1, 44100, 3, true, 40, 3,
     116, 3.0000, 40121},
    // lame's "Info" frame of a CBR file is measured as constant bitrate.
    {"lame_cbr32_mono_mpeg2_eyed3_v24.mp3", 4, {"TALB", "TCON", "TDRL", "TIT2", "TPE1", "TRCK"}, "MPEG-2 Mono",
     "Zweiter K\u00fcnstler", nullptr, nullptr, nullptr, nullptr, 2, 22050, 3, false, 32, 3, 117, 3.0562, 32000},
    // The average of the Xing header is truncated to whole kbit/s (76 against
    // mutagen's 76.75), and the duration is rounded down to 1 s (mutagen 1.5 s).
    {"lame_vbr_stereo_48k_untagged.mp3", 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 48000, 1,
     true, 76, 1, 64, 1.5000, 76750},
    // mutagen shows the file's TYER frame as TDRC.
    {"sample.mp3", 3, {"TIT2", "TPE1", "TRCK", "TALB", "TCON", "TYER", "COMM", "APIC"}, "Sample Tone",
     "Jacketizer S\u00e4ngerin", "Sample Tone", "2024", "3", "Rock", 1, 44100, 1, true, 67, 2, 78, 2.0000, 66967},
};

TEST(InfoCommand, RealEncoderAndTaggerFiles) {
  QStringList paths;
  for (const auto& f : kRealFiles) paths << Data(f.name);
  // One call for the whole table, so the entries can be matched to the rows by index.
  const TRun run = RunInfo(QStringList{"--json"} + paths);
  ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
  const QJsonArray all = ParseArray(run);
  ASSERT_EQ(all.size(), qsizetype(std::size(kRealFiles)));
  for (size_t i = 0; i < std::size(kRealFiles); ++i) {
    const TRealFile& e = kRealFiles[i];
    SCOPED_TRACE(e.name);
    const QJsonObject o = all[qsizetype(i)].toObject();
    const QJsonObject v2 = o["id3v2"].toObject();
    // The untagged file has no frames, title or artist to compare, just the result that says so.
    if (e.id3v2Version == 0) {
      EXPECT_EQ(v2["result"].toInt(), rc::NoTag);
      EXPECT_FALSE(v2["exists"].toBool());
    } else {
      EXPECT_EQ(v2["result"].toInt(), rc::Success);
      EXPECT_EQ(v2["version"].toInt(), e.id3v2Version);
      QStringList ids;
      for (const QJsonValue fr : v2["frames"].toArray()) {
        ids << fr["id"].toString();
        EXPECT_TRUE(fr["readable"].toBool());
      }
      QStringList expected;
      for (const char* id : e.frames) expected << id;
      // Compares names and order together, so a frame that is lost, doubled or moved is noticed.
      EXPECT_EQ(ids, expected);
      EXPECT_EQ(v2["title"].toString(), QString::fromUtf8(e.title));
      EXPECT_EQ(v2["artist"].toString(), QString::fromUtf8(e.artist));
    }
    const QJsonObject v1 = o["id3v1"].toObject();
    EXPECT_EQ(v1["exists"].toBool(), e.v1Title != nullptr);
    if (e.v1Title != nullptr) {
      EXPECT_EQ(v1["title"].toString(), QString::fromUtf8(e.v1Title));
      EXPECT_EQ(v1["yearBytes"].toString(), QString::fromLatin1(QByteArray(e.v1Year).toHex()));
      EXPECT_EQ(v1["track"].toString(), e.v1Track);
      EXPECT_EQ(v1["genre"].toString(), e.v1Genre);
    }
    const QJsonObject m = o["mpeg"].toObject();
    EXPECT_EQ(m["result"].toInt(), rc::Success);
    // In these files the audio follows the tag directly, so the first header is expected at the
    // tag size, or at 0 without a tag. Since tagSize includes the padding, this checks that value
    // too.
    EXPECT_EQ(m["firstHeaderPosition"].toInteger(), e.id3v2Version == 0 ? 0 : v2["tagSize"].toInteger());
    EXPECT_EQ(m["version"].toInt(), e.version);
    EXPECT_EQ(m["layer"].toInt(), 3);
    EXPECT_EQ(m["sampleRate"].toInt(), e.sampleRate);
    EXPECT_EQ(m["channelMode"].toInt(), e.channelMode);
    EXPECT_EQ(m["vbr"].toBool(), e.vbr);
    EXPECT_EQ(m["bitrate"].toInt(), e.bitrate);
    EXPECT_EQ(m["duration"].toInt(), e.duration);
    EXPECT_EQ(m["frameCount"].toInt(), e.frameCount);
    // Against mutagen: the bitrate within 1 kbit/s, the duration within a second.
    EXPECT_LT(std::abs(m["bitrate"].toInt() * 1000 - e.mutagenBitrate), 1000);
    // Rounding down loses less than a second: the same file has 64 frames of 1152 samples, about
    // 1.5 s at 48000 Hz, and reports 1.
    EXPECT_LT(std::abs(m["duration"].toInt() - e.mutagenLength), 1.0);
    // The record takes over the duration of the scan, so the two must agree.
    EXPECT_EQ(o["record"]["duration"].toInt(), e.duration);
  }
}

TEST(InfoCommand, SampleCoverPicture) {
  const TRun run = RunInfo({"--json", Data("sample.mp3")});
  ASSERT_EQ(run.Exit, 0);
  const QJsonArray frames = ParseArray(run).at(0)["id3v2"]["frames"].toArray();
  ASSERT_FALSE(frames.isEmpty());
  // The picture is the last of the 8 frames of this file, as its row in kRealFiles shows.
  const QJsonObject pic = frames.last()["picture"].toObject();
  EXPECT_TRUE(pic["ok"].toBool());
  EXPECT_EQ(pic["mime"].toString(), "image/jpeg");
  EXPECT_EQ(pic["type"].toInt(), 3);
  EXPECT_EQ(pic["description"].toString(), "Cover");
  EXPECT_EQ(pic["bytes"].toInt(), 740);
  // A fixed digest pins the exact bytes, so replacing sample.mp3 means updating it together with
  // the size.
  EXPECT_EQ(pic["sha256"].toString(), "022244a557f59e6b14a5c68d526460ce3ca9891ec0b9eee20bc0bfbad01fc65b");
  // Index 6 is the COMM frame in the order listed for this file. Its text comes without the
  // language and description stored in front of it.
  EXPECT_EQ(frames[6]["text"].toString(), "A small real MP3 for jacketizer-cli info");
}

}  // namespace
}  // namespace jz
