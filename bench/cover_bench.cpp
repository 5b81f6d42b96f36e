// Cover preparation speed: decode a picture, scale it to fit 300 x 300 and
// encode the result as JPEG quality 90, for a 1500 x 1500 JPEG and a
// 3000 x 3000 PNG generated here; the parts on their own; and the same job
// done by Pillow (python3-pil), timed in the same run.
//
//   jz_cover_bench [--benchmark_filter=...] [--no-pillow]
#include "covers/jpeg_codec.h"
#include "covers/picture_file.h"
#include "covers/png_codec.h"
#include "covers/resampler.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace jz;

// A photo-like picture: smooth colour fields, edges and a little grain, so
// that both codecs do realistic work.
TPicture MakePhoto(int width, int height) {
  TPicture p;
  p.Allocate(width, height);
  // The fixed start value makes the grain, and so the whole picture, the same for each run at a
  // given size.
  std::uint32_t state = 0x2545F491u;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = p.Row(y);
    for (int x = 0; x < width; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      // Coordinates are scaled to 0..1, so the 1500 and 3000 pixel pictures show the same scene
      // and differ in resolution and grain.
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      const int grain = static_cast<int>(state & 7) - 4;
      // Squared distance from (0.6, 0.4); 0.05 corresponds to a radius of about 0.22 of the side.
      // The hard edge gives the codecs some sharp detail.
      const bool disc = (u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4) < 0.05;
      const double r = 128 + 100 * std::sin(6.0 * u + 2.0 * v) + (disc ? 40 : 0);
      const double g = 128 + 90 * std::cos(5.0 * v - 3.0 * u);
      const double b = disc ? 60 : 128 + 80 * std::sin(9.0 * u * v);
      // Red can reach 128 + 100 + 40 + 3 = 271 inside the disc. Without the clamp the cast would
      // wrap that to 15 and leave dark specks in a bright area.
      row[3 * x + 0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(r) + grain, 0, 255));
      row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(g) + grain, 0, 255));
      row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(b) + grain, 0, 255));
    }
  }
  return p;
}

// Dir deletes the folder with both pictures when it is destroyed, and the registered benchmarks
// hold pointers to the two paths. The object must therefore outlive the benchmark runs and the
// Pillow comparison.
struct TInputs {
  QTemporaryDir Dir;
  QString Jpeg;  // 1500 x 1500
  QString Png;   // 3000 x 3000
};

TInputs* g_inputs = nullptr;

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Encodes and writes one picture after the other and stops at the first failure, so true means
// that both files are complete.
bool MakeInputs(TInputs& in) {
  if (!in.Dir.isValid()) return false;
  in.Jpeg = in.Dir.filePath(QStringLiteral("photo-1500.jpg"));
  in.Png = in.Dir.filePath(QStringLiteral("photo-3000.png"));
  QByteArray jpeg, png;
  return EncodeJpeg(MakePhoto(1500, 1500), 90, jpeg).Ok() && WriteFile(in.Jpeg, jpeg) &&
         EncodePng(MakePhoto(3000, 3000), png).Ok() && WriteFile(in.Png, png);
}

// The whole job as the embed command does it for a picture larger than 300.
QByteArray Jacketize(const QString& path) {
  const TCoreResult<TPicture> picture = LoadPictureFile(path);
  QByteArray out;
  // Aborts instead of returning an error, because a job that failed early would be timed as a very
  // fast one.
  if (!picture || !ScaleCoverToStream(picture.Value(), QByteArray("image/jpg"), out, 300, 300).Ok()) std::abort();
  return out;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  return f.readAll();
}

void BM_Jacketize(benchmark::State& state, const QString* path) {
  // The file is read again in each iteration, so the figure includes file access. DoNotOptimize
  // keeps the compiler from dropping a result that nobody uses.
  for (auto _ : state) benchmark::DoNotOptimize(Jacketize(*path));
}

// The floor: reading and decoding the file and encoding a 300-pixel JPEG,
// everything but the scaling.
void BM_Floor(benchmark::State& state, const QString* path) {
  // The small picture is made once before the loop, so scaling stays out of the timing. The gap
  // between this figure and BM_Jacketize is roughly what the scaling costs.
  const TCoreResult<TPicture> full = LoadPictureFile(*path);
  const TScaledSize size = ScaledCoverSize(full.Value().Width, full.Value().Height, 300, 300);
  const TPicture small = ResampleArea(full.Value(), size.Width, size.Height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadPictureFile(*path));
    QByteArray out;
    benchmark::DoNotOptimize(EncodeJpeg(small, 90, out));
  }
}

void BM_Decode(benchmark::State& state, const QString* path) {
  // Read before the loop, so that decoding is timed without file access.
  const QByteArray bytes = ReadAll(*path);
  // The decoder is chosen by the file name, which works because MakeInputs gives the PNG that
  // ending.
  const bool png = path->endsWith(QStringLiteral(".png"));
  for (auto _ : state) benchmark::DoNotOptimize(png ? DecodePng(bytes) : DecodeJpeg(bytes));
}

void BM_Resample(benchmark::State& state, const QString* path) {
  const TCoreResult<TPicture> full = LoadPictureFile(*path);
  const TScaledSize size = ScaledCoverSize(full.Value().Width, full.Value().Height, 300, 300);
  for (auto _ : state) benchmark::DoNotOptimize(ResampleArea(full.Value(), size.Width, size.Height));
  // Counts source pixels: 2,250,000 per iteration for the JPEG and 9,000,000 for the PNG. The
  // rates can then be compared although the pictures differ in size.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(full.Value().Width) * full.Value().Height);
}

void BM_EncodeJpeg300(benchmark::State& state) {
  // Needs no input file: the picture is generated and scaled before timing starts, and the loop
  // encodes it into a new array each time.
  const TPicture small = ResampleArea(MakePhoto(1500, 1500), 300, 300);
  for (auto _ : state) {
    QByteArray out;
    benchmark::DoNotOptimize(EncodeJpeg(small, 90, out));
  }
}

// Takes a copy, so sorting leaves the caller's order alone. With 15 values it returns v[7], the
// eighth smallest; with an even count it returns the upper of the two middle ones. An empty list
// gives 0.
double MedianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Median wall time in ms of `runs` runs.
template <typename TFn>
double TimeMs(int runs, TFn fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // steady_clock is not affected by changes to the system time, so a run cannot come out
    // negative.
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return MedianMs(times);
}

// Runs the Pillow script on the same files; it prints "<name> <job ms> <floor ms>" lines.
void CompareWithPillow(const TInputs& in) {
  // Passed to the script as well, so that it can use the same number of runs as the timings below.
  const int runs = 15;
  // Debian's interpreter, where python3-pil lives (JZ_PYTHON overrides it).
  const QString interpreter = qEnvironmentVariableIsSet("JZ_PYTHON") ? qEnvironmentVariable("JZ_PYTHON")
                                                                     : QStringLiteral("/usr/bin/python3");
  QProcess python;
  python.start(interpreter, {QStringLiteral(JZ_BENCH_DIR "/pillow_cover.py"), QString::number(runs),
                                           in.Jpeg, in.Png});
  // Waits up to ten minutes. A missing interpreter, a timeout or a non-zero exit code drops the
  // comparison with a message; the results printed earlier stand.
  if (!python.waitForFinished(600000) || python.exitCode() != 0) {
    std::fprintf(stderr, "Pillow comparison failed: %s\n", python.readAllStandardError().constData());
    return;
  }
  // Lines are matched to inputs by position, not by name, so the script must report the files in
  // the order in which they are passed: JPEG, then PNG.
  const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
  std::printf("\nSide by side (median of %d runs, ms): decode + scale to fit 300 + JPEG q90\n", runs);
  std::printf("%-22s %10s %10s %12s %12s\n", "input", "ours", "Pillow", "ours floor", "Pillow floor");
  const QString paths[] = {in.Jpeg, in.Png};
  const char* names[] = {"1500x1500 JPEG", "3000x3000 PNG"};
  for (int i = 0; i < 2; ++i) {
    // Measured here again rather than taken from the benchmark results, so both sides report a
    // median of single runs, and a benchmark filter does not affect this table.
    const double ours = TimeMs(runs, [&] { benchmark::DoNotOptimize(Jacketize(paths[i])); });
    const TCoreResult<TPicture> full = LoadPictureFile(paths[i]);
    const TScaledSize size = ScaledCoverSize(full.Value().Width, full.Value().Height, 300, 300);
    const TPicture small = ResampleArea(full.Value(), size.Width, size.Height);
    const double floor = TimeMs(runs, [&] {
      benchmark::DoNotOptimize(LoadPictureFile(paths[i]));
      QByteArray out;
      benchmark::DoNotOptimize(EncodeJpeg(small, 90, out));
    });
    // A missing line, or one with fewer than three fields, shows up as 0.00 in the table.
    double pillow = 0, pillowFloor = 0;
    if (i < lines.size()) {
      const QList<QByteArray> f = lines[i].split(' ');
      if (f.size() >= 3) pillow = f[1].toDouble(), pillowFloor = f[2].toDouble();
    }
    std::printf("%-22s %10.2f %10.2f %12.2f %12.2f\n", names[i], ours, pillow, floor, pillowFloor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool pillow = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // This option belongs to this program, so it is taken out before the benchmark library parses
    // the rest. The program name stays in args[0], where Initialize expects it.
    if (std::strcmp(argv[i], "--no-pillow") == 0) pillow = false;
    else args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  TInputs inputs;
  // The pictures are made before anything is registered or timed; without them no benchmark could
  // run.
  if (!MakeInputs(inputs)) {
    std::fprintf(stderr, "cannot create the input pictures\n");
    return 1;
  }
  g_inputs = &inputs;
  // The benchmarks receive the addresses of the paths, not copies, and read them when
  // RunSpecifiedBenchmarks calls them.
  benchmark::RegisterBenchmark("Jacketize/jpeg1500", BM_Jacketize, &inputs.Jpeg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Jacketize/png3000", BM_Jacketize, &inputs.Png)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Floor/jpeg1500", BM_Floor, &inputs.Jpeg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Floor/png3000", BM_Floor, &inputs.Png)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Decode/jpeg1500", BM_Decode, &inputs.Jpeg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Decode/png3000", BM_Decode, &inputs.Png)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Resample/1500to300", BM_Resample, &inputs.Jpeg)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Resample/3000to300", BM_Resample, &inputs.Png)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("EncodeJpeg/300", BM_EncodeJpeg300)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs after the benchmarks, so the Python process does not compete with them for the processor.
  // A failed comparison does not change the exit code.
  if (pillow) CompareWithPillow(inputs);
  return 0;
}
