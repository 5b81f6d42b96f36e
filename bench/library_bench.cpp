// library_bench --work=FOLDER [Google Benchmark flags]
//
// The jobs of the folder window measured in-process, ours and TagLib's side
// by side in the same run, each iteration on a fresh copy of a generated
// album (101 files of about 5 MB, see album_generator.h):
//   Load         what the listing needs (tags and playing time) for all files
//   EmbedRoom    the prepared 300 x 300 cover into every file of an album whose tags have room
//   EmbedRewrite the same cover into an album without padding: every file is rewritten
//   Remove       every picture out of every file (the album with room)
// (EmbedRoom also once more for TagLib with an fsync of every saved file, the
// durability that ours gives every write, and for ours without the journal;
// EmbedRewrite also for ours on files with a second hard link, which are
// rewritten in place under the journal)
//   Scan         the MPEG scan over 100 MB of zeros and of random bytes
// with the floors they are judged against: a durable copy of every file
// (new file beside it, fsync, rename, folder fsync) and a plain read of the
// scanned bytes. Every benchmark runs three times; at the end a table prints
// the medians of each pair and their ratio.
//
// FOLDER (default $TMPDIR/jz-bench) keeps the generated masters between runs;
// nothing is written into the source tree. The page cache is warm: the
// figures are CPU and write-back costs, not cold disk reads.

#include "album_generator.h"
#include "taglib_jobs.h"

#include "audio/audio_file.h"
#include "audio/cover_embedding.h"
#include "audio/folder_scan.h"
#include "base/error_report.h"
#include "base/write_journal.h"
#include "covers/cover_preparation.h"
#include "tags/mpeg_info.h"

#include <benchmark/benchmark.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace jz;
using namespace jz::bench;

QString g_work;  // ends with '/'
TPreparedCover g_cover;
constexpr qint64 kScanBytes = 100LL * 1000 * 1000;

// ---- files ----

bool IsMp3(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 4 && strcasecmp(name + n - 4, ".mp3") == 0;
}

std::vector<std::string> Mp3Files(const QString& folder) {
  std::vector<std::string> out;
  const QByteArray dirName = QFile::encodeName(folder);
  DIR* dir = opendir(dirName.constData());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (IsMp3(e->d_name)) out.push_back(std::string(dirName.constData()) + e->d_name);
    if (out.size() == 101) break;
  }
  closedir(dir);
  return out;
}

bool FsyncPath(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Copies a file with the kernel's copy and syncs it, so that the copy's own
// write-back does not fall into the timed part.
bool CopySynced(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  ok = ok && ::fsync(out) == 0;
  ::close(in);
  ::close(out);
  return ok;
}

// A fresh copy of a master folder: every file, synced.
QString FreshCopy(const QString& master, const char* name) {
  const QString run = g_work + QString::fromLatin1(name) + u'/';
  QDir(run).removeRecursively();
  QDir().mkpath(run);
  for (const std::string& path : Mp3Files(master)) {
    const std::string base = path.substr(path.rfind('/') + 1);
    if (!CopySynced(path, QFile::encodeName(run).toStdString() + base)) {
      std::fprintf(stderr, "copying %s failed\n", path.c_str());
      std::abort();
    }
  }
  FsyncPath(QFile::encodeName(run).constData(), O_RDONLY | O_DIRECTORY);
  return run;
}

// ---- the peer's jobs ----

bool TagLibEmbed(const std::string& path, const QByteArray& mime, const QByteArray& bytes) {
  return bench::TagLibEmbed(path, TagLib::String(mime.constData(), TagLib::String::Latin1),
                            TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size())));
}

bool TagLibRemovePictures(const std::string& path) {
  TagLib::MPEG::File file(path.c_str(), false);
  if (!file.isValid()) return false;
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  if (!tag) return false;
  tag->removeFrames("APIC");
  return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, bench::SaveVersion(tag),
                   TagLib::File::DoNotDuplicate);
}

// ---- the floor of a durable rewrite ----

bool DurableCopy(const std::string& path) {
  const std::string temp = path + ".floor.tmp";
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (::write(out, buffer.data(), static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  const std::string folder = path.substr(0, path.rfind('/'));
  return ok && FsyncPath(folder.c_str(), O_RDONLY | O_DIRECTORY);
}

// ---- benchmarks ----

QString Master(const char* name) {
  return g_work + QString::fromLatin1(name) + u'/';
}

void Finish(benchmark::State& state, int failures) {
  state.counters["failures"] = failures;
  if (failures) state.SkipWithError("some files failed");
}

void BM_Load_Ours(benchmark::State& state) {
  const QString folder = Master("master-mixed");
  int failures = 0;
  for (auto _ : state) {
    TAudioFileList list = ScanAudioFiles(folder);
    if (list.size() != 101) ++failures;
    benchmark::DoNotOptimize(list.data());
  }
  Finish(state, failures);
}

void BM_Load_TagLib(benchmark::State& state) {
  const QString folder = Master("master-mixed");
  int failures = 0;
  for (auto _ : state) {
    const std::vector<std::string> files = Mp3Files(folder);
    int seconds = 0;
    for (const std::string& path : files) {
      TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
      if (ref.isNull() || !ref.audioProperties()) {
        ++failures;
        continue;
      }
      benchmark::DoNotOptimize(ref.tag()->title());
      benchmark::DoNotOptimize(ref.tag()->artist());
      benchmark::DoNotOptimize(ref.tag()->album());
      seconds += ref.audioProperties()->lengthInSeconds();
    }
    benchmark::DoNotOptimize(seconds);
  }
  Finish(state, failures);
}

// How our side runs a job.
enum class TOurJob {
  Journaled,     // as the embed and remove jobs do: one batch, in-place writes group-committed under one journal
  NoJournal,     // the same without the journal (what it costs)
  HardLinked,    // journaled, and every file has a second name (a hard link beside the copy): rewritten in place
};

// Embedding and removal work on the records the listing made (not timed).
template <typename Job>
void OursOnCopy(benchmark::State& state, const char* master, Job job, TOurJob how = TOurJob::Journaled) {
  int failures = 0;
  TWriteBatch::SetJournalDisabledForBenchmarks(how == TOurJob::NoJournal);
  for (auto _ : state) {
    state.PauseTiming();
    const QString run = FreshCopy(Master(master), "run");
    if (how == TOurJob::HardLinked) {
      const QString links = g_work + QStringLiteral("links/");
      QDir(links).removeRecursively();
      QDir().mkpath(links);
      for (const std::string& path : Mp3Files(run)) {
        const std::string base = path.substr(path.rfind('/') + 1);
        if (::link(path.c_str(), (QFile::encodeName(links).toStdString() + base).c_str()) != 0) std::abort();
      }
    }
    TAudioFileList records = ScanAudioFiles(run);
    state.ResumeTiming();
    {
      TWriteBatch batch(true);
      for (const auto& record : records) {
        const int code = job(*record);
        if (code != 0 && code != 16) ++failures;  // 16: nothing to change (no picture to remove)
        if (batch.ShouldFlush()) batch.Flush();
      }
      batch.Flush();
      for (int t = 0; t < batch.TicketCount(); ++t) {
        if (batch.Result(t).Outcome != TPendingOutcome::Written) ++failures;
      }
    }
  }
  TWriteBatch::SetJournalDisabledForBenchmarks(false);
  Finish(state, failures);
}

template <typename Job>
void PathsOnCopy(benchmark::State& state, const char* master, Job job) {
  int failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString run = FreshCopy(Master(master), "run");
    const std::vector<std::string> files = Mp3Files(run);
    state.ResumeTiming();
    for (const std::string& path : files) {
      if (!job(path)) ++failures;
    }
  }
  Finish(state, failures);
}

void BM_EmbedRoom_Ours(benchmark::State& state) {
  OursOnCopy(state, "master-roomy",
             [](const TAudioFile& r) { return EmbedCover(r, g_cover.MimeType, g_cover.Bytes).Code; });
}
void BM_EmbedRoom_OursNoJournal(benchmark::State& state) {
  OursOnCopy(
      state, "master-roomy", [](const TAudioFile& r) { return EmbedCover(r, g_cover.MimeType, g_cover.Bytes).Code; },
      TOurJob::NoJournal);
}
void BM_EmbedRewrite_OursHardLinked(benchmark::State& state) {
  OursOnCopy(
      state, "master-nopadding", [](const TAudioFile& r) { return EmbedCover(r, g_cover.MimeType, g_cover.Bytes).Code; },
      TOurJob::HardLinked);
}
void BM_EmbedRoom_TagLib(benchmark::State& state) {
  PathsOnCopy(state, "master-roomy",
              [](const std::string& p) { return TagLibEmbed(p, g_cover.MimeType, g_cover.Bytes); });
}
// TagLib does not sync what it saved; ours syncs every write. The same job
// with a sync of each saved file shows what that durability costs.
void BM_EmbedRoom_TagLibSynced(benchmark::State& state) {
  PathsOnCopy(state, "master-roomy", [](const std::string& p) {
    return TagLibEmbed(p, g_cover.MimeType, g_cover.Bytes) && FsyncPath(p.c_str(), O_RDONLY);
  });
}
void BM_EmbedRewrite_Ours(benchmark::State& state) {
  OursOnCopy(state, "master-nopadding",
             [](const TAudioFile& r) { return EmbedCover(r, g_cover.MimeType, g_cover.Bytes).Code; });
}
void BM_EmbedRewrite_TagLib(benchmark::State& state) {
  PathsOnCopy(state, "master-nopadding",
              [](const std::string& p) { return TagLibEmbed(p, g_cover.MimeType, g_cover.Bytes); });
}
void BM_EmbedRewrite_Floor(benchmark::State& state) {
  PathsOnCopy(state, "master-nopadding", [](const std::string& p) { return DurableCopy(p); });
}
void BM_Remove_Ours(benchmark::State& state) {
  OursOnCopy(state, "master-roomy", [](const TAudioFile& r) { return RemoveAllPictures(r).Code; });
}
void BM_Remove_TagLib(benchmark::State& state) {
  PathsOnCopy(state, "master-roomy", [](const std::string& p) { return TagLibRemovePictures(p); });
}

void ScanOurs(benchmark::State& state, const char* name, bool expectFrame) {
  const QString path = g_work + QString::fromLatin1(name);
  int failures = 0;
  for (auto _ : state) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      ++failures;
      continue;
    }
    TMpegInfo info;
    const TResultCode code = info.LoadFromStream(file);
    if (!expectFrame && code != rc::NoMpegFrame) ++failures;
    benchmark::DoNotOptimize(info.Valid);
  }
  state.SetBytesProcessed(state.iterations() * kScanBytes);
  Finish(state, failures);
}

// Reads the bytes through the same kind of device and block size as the scan.
void ScanFloor(benchmark::State& state, const char* name) {
  const QString path = g_work + QString::fromLatin1(name);
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    qint64 sum = 0;
    for (;;) {
      const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
      if (n <= 0) break;
      sum += buffer[static_cast<size_t>(n - 1)];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kScanBytes);
}

void BM_ScanZeros_Ours(benchmark::State& state) {
  ScanOurs(state, "zeros100.bin", false);
}
void BM_ScanZeros_Floor(benchmark::State& state) {
  ScanFloor(state, "zeros100.bin");
}
void BM_ScanRandom_Ours(benchmark::State& state) {
  ScanOurs(state, "random100.bin", true);
}
void BM_ScanRandom_Floor(benchmark::State& state) {
  ScanFloor(state, "random100.bin");
}

// ---- the report ----

class TCollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  TCollectingReporter() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of the repetitions where there are several, else the one run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        Millis[name] = run.GetAdjustedRealTime();
        Medians.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !Medians.count(name)) {
        Millis[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Millis;
  std::set<std::string> Medians;
};

void PrintRow(const TCollectingReporter& r, const char* job, const char* ours, const char* peer, const char* peerName,
              const char* target, double (*ratio)(double, double), double goal, bool higherIsBetter) {
  const auto a = r.Millis.find(ours);
  const auto b = r.Millis.find(peer);
  if (a == r.Millis.end() || b == r.Millis.end()) {
    std::printf("%-14s  (not measured)\n", job);
    return;
  }
  const double value = ratio(a->second, b->second);
  const bool met = higherIsBetter ? value >= goal : value <= goal;
  std::printf("%-14s %10.1f ms  %-7s %10.1f ms  ratio %5.2f  target %-22s %s\n", job, a->second, peerName, b->second,
              value, target, target[0] == '(' ? "" : (met ? "met" : "NOT MET"));
}

double SpeedUp(double ours, double peer) {
  return ours > 0 ? peer / ours : 0;
}
double Slowdown(double ours, double floor) {
  return floor > 0 ? ours / floor : 0;
}

// ---- setup ----

bool EnsureAlbum(const char* name, TAlbumLayout layout) {
  const QString folder = Master(name);
  const QString stamp = folder + QStringLiteral("generator-version");
  const QByteArray version = QByteArray::number(kAlbumGeneratorVersion);
  QFile stampFile(stamp);
  if (Mp3Files(folder).size() == 101 && stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == version) {
    return true;
  }
  std::fprintf(stderr, "generating %s ...\n", name);
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  TAlbumOptions options;
  options.Layout = layout;
  return WriteAlbum(folder, options) && WriteFileBytes(stamp, version);
}

bool EnsureScanFile(const char* name, bool random) {
  const QString path = g_work + QString::fromLatin1(name);
  if (QFileInfo(path).size() == kScanBytes) return true;
  QByteArray bytes(static_cast<qsizetype>(kScanBytes), '\0');
  if (random) {
    quint64 s = 0x243F6A8885A308D3ull;
    for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      std::memcpy(bytes.data() + i, &s, 8);
    }
  }
  return WriteFileBytes(path, bytes);
}

}  // namespace

BENCHMARK(BM_Load_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Load_TagLib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRoom_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRoom_OursNoJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRoom_TagLib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRoom_TagLibSynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRewrite_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRewrite_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRewrite_OursHardLinked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmbedRewrite_TagLib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Remove_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Remove_TagLib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScanZeros_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScanZeros_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScanRandom_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScanRandom_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QString work;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--work=", 7) == 0) work = QString::fromLocal8Bit(argv[i] + 7);
  }
  if (work.isEmpty()) {
    const char* tmp = std::getenv("TMPDIR");
    work = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/jz-bench");
  }
  if (!work.endsWith(u'/')) work += u'/';
  g_work = work;
  QDir().mkpath(work);
  // Errors of single files are counted, not printed.
  SetErrorReporter([](const TCoreError&) {});

  if (!EnsureAlbum("master-mixed", TAlbumLayout::Mixed) || !EnsureAlbum("master-roomy", TAlbumLayout::Roomy) ||
      !EnsureAlbum("master-nopadding", TAlbumLayout::NoPadding) || !EnsureScanFile("zeros100.bin", false) ||
      !EnsureScanFile("random100.bin", true)) {
    std::fprintf(stderr, "generating the benchmark files in %s failed\n", qPrintable(work));
    return 1;
  }
  if (!QFileInfo::exists(work + QStringLiteral("cover.jpg")) && !WriteCovers(work)) {
    std::fprintf(stderr, "writing the covers failed\n");
    return 1;
  }
  auto prepared = PrepareCover(work + QStringLiteral("cover.jpg"), 1);
  if (!prepared) {
    std::fprintf(stderr, "preparing the cover failed\n");
    return 1;
  }
  g_cover = prepared.Value();
  std::fprintf(stderr, "prepared cover: %lld bytes, %s\n", static_cast<long long>(g_cover.Bytes.size()),
               g_cover.MimeType.constData());

  TCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-14s %13s  %-7s %13s\n", "job", "ours", "peer", "");
  PrintRow(reporter, "load", "BM_Load_Ours", "BM_Load_TagLib", "TagLib", "ours >= 2x faster", SpeedUp, 2.0, true);
  PrintRow(reporter, "embed room", "BM_EmbedRoom_Ours", "BM_EmbedRoom_TagLib", "TagLib", "ours >= 1.5x faster",
           SpeedUp, 1.5, true);
  PrintRow(reporter, "embed room", "BM_EmbedRoom_Ours", "BM_EmbedRoom_TagLibSynced", "T+fsync", "ours >= 1x (journal incl.)",
           SpeedUp, 1.0, true);
  PrintRow(reporter, "journal cost", "BM_EmbedRoom_Ours", "BM_EmbedRoom_OursNoJournal", "no jrnl", "(figure only)",
           Slowdown, 1e9, false);
  PrintRow(reporter, "embed rewrite", "BM_EmbedRewrite_Ours", "BM_EmbedRewrite_Floor", "floor", "<= 1.2x floor",
           Slowdown, 1.2, false);
  PrintRow(reporter, "rewrite linked", "BM_EmbedRewrite_OursHardLinked", "BM_EmbedRewrite_Floor", "floor",
           "(figure only)", Slowdown, 1e9, false);
  PrintRow(reporter, "embed rewrite", "BM_EmbedRewrite_Ours", "BM_EmbedRewrite_TagLib", "TagLib", "(figure only)",
           SpeedUp, 0.0, true);
  PrintRow(reporter, "remove", "BM_Remove_Ours", "BM_EmbedRoom_Ours", "embed", "<= 1.0x embed room", Slowdown, 1.0,
           false);
  PrintRow(reporter, "remove", "BM_Remove_Ours", "BM_Remove_TagLib", "TagLib", "(figure only)", SpeedUp, 0.0, true);
  PrintRow(reporter, "scan zeros", "BM_ScanZeros_Ours", "BM_ScanZeros_Floor", "read", "<= 2x read", Slowdown, 2.0,
           false);
  PrintRow(reporter, "scan random", "BM_ScanRandom_Ours", "BM_ScanRandom_Floor", "read", "(figure only)", Slowdown,
           1e9, false);
  return 0;
}
