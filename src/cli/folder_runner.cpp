#include "cli/folder_runner.h"

#include "base/file_names.h"
#include "cli/cli_output.h"
#include "cli/folder_command_support.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz::cli {
namespace {

// The cores this process may run on (taskset, cgroup cpusets), as nproc
// counts them; the machine's count where the platform cannot tell.
int AvailableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return qMax(1, CPU_COUNT(&set));
#endif
  return static_cast<int>(qMax(1u, std::thread::hardware_concurrency()));
}

// The default number of jobs: four per core this process may use, at least
// 16 and at most 64. The jobs that write spend most of their time waiting for
// their files' syncs, which the disk completes together when many are
// pending: on two cores a whole library took 3.1 s with 2 jobs, 1.4 s with 16
// and about the same with 32 or 64; on 15 cores 0.71 s with 15 jobs, 0.54 s
// with 32 or 64 and 0.75 s with 128. Jobs that only read lose nothing by it
// (list -r and a re-run of embed cost the same with 2 or 16 jobs on two
// cores).
int DefaultJobs() { return qBound(16, 4 * AvailableCores(), 64); }

bool NameBefore(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  return EncodeFileName(a) < EncodeFileName(b);
}

bool IsMp3Name(const QByteArray& name) {
  return name.size() >= 4 && name.right(4).compare(".mp3", Qt::CaseInsensitive) == 0;
}

// Adds the folder when it holds an "*.mp3" entry, then its sub-folders in
// name order. Read by bytes, so that names that are not UTF-8 survive.
void Walk(const QString& folder, QStringList& out, std::vector<int>& counts, int depth) {
  // A guard against absurd depths (bind mounts and the like).
  if (depth > 256) return;
  DIR* dir = ::opendir(EncodeFileName(folder).constData());
  if (dir == nullptr) return;
  int mp3Entries = 0;
  QStringList subFolders;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (IsMp3Name(name)) ++mp3Entries;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      isDir = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    if (isDir) subFolders.append(DecodeFileName(name));
  }
  ::closedir(dir);
  if (mp3Entries > 0) {
    out.append(folder);
    counts.push_back(mp3Entries);
  }
  std::sort(subFolders.begin(), subFolders.end(), NameBefore);
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  for (const QString& name : subFolders) Walk(prefix + name, out, counts, depth + 1);
}

int CountMp3Entries(const QString& folder) {
  DIR* dir = ::opendir(EncodeFileName(folder).constData());
  if (dir == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = ::readdir(dir))
    if (IsMp3Name(QByteArray(entry->d_name))) ++count;
  ::closedir(dir);
  return count;
}

int TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

// The counts of a run, or of one folder, as the summary lines say them.
QString CountsText(const TFileCounts& counts, bool outcomes) {
  QString text = QStringLiteral("%1 file(s)").arg(counts.Files);
  if (outcomes)
    text += QStringLiteral(": %1 changed, %2 unchanged, %3 failed, %4 skipped")
                .arg(counts.Changed)
                .arg(counts.Unchanged)
                .arg(counts.Failed)
                .arg(counts.Skipped);
  return text;
}

}  // namespace

std::vector<TOption> FolderRunOptions() {
  return {{QStringLiteral("recursive"),
           'r',
           {},
           QStringLiteral("every folder below each FOLDER that holds MP3 files is an album of its own")},
          {QStringLiteral("jobs"), 'j', QStringLiteral("N"),
           QStringLiteral("work on N folders at once (default: 4 per core, 16 to 64)")},
          {QStringLiteral("quiet"), 'q', {}, QStringLiteral("no progress display and no summary")},
          {QStringLiteral("verbose"), 'v', {}, QStringLiteral("a summary line per folder and one at the end")}};
}

std::vector<TOption> WithFolderRunOptions(std::vector<TOption> options) {
  for (TOption& option : FolderRunOptions()) options.push_back(std::move(option));
  return options;
}

bool ReadFolderRunOptions(const TParsedArgs& parsed, TFolderRunOptions& out, QString& error) {
  out.Recursive = parsed.Has(QStringLiteral("recursive"));
  out.Quiet = parsed.Has(QStringLiteral("quiet"));
  out.Verbose = parsed.Has(QStringLiteral("verbose"));
  if (out.Quiet && out.Verbose) {
    error = QStringLiteral("--quiet and --verbose exclude each other");
    return false;
  }
  out.Jobs = DefaultJobs();
  if (parsed.Values.contains(QStringLiteral("jobs"))) {
    bool ok = false;
    const QString text = parsed.Value(QStringLiteral("jobs"));
    const int jobs = text.toInt(&ok);
    if (!ok || jobs < 1) {
      error = QStringLiteral("invalid value '%1' for --jobs (a whole number, 1 or more)").arg(text);
      return false;
    }
    out.Jobs = jobs;
  }
  return true;
}

bool IsFolder(const QString& path) {
  struct stat info {};
  return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

TAlbumFolders CollectAlbumFolders(const char* command, const QStringList& args, bool recursive) {
  TAlbumFolders result;
  QSet<QString> seen;
  for (const QString& arg : args) {
    if (!IsFolder(arg)) {
      Complain(command, QStringLiteral("not a folder: ") + DisplayFileName(arg));
      ++result.Missing;
      continue;
    }
    QStringList found;
    std::vector<int> counts;
    if (recursive) {
      Walk(AbsolutePath(arg), found, counts, 0);
    } else {
      found.append(AbsolutePath(arg));
      counts.push_back(CountMp3Entries(found.first()));
    }
    for (qsizetype i = 0; i < found.size(); ++i) {
      if (seen.contains(found[i])) continue;
      seen.insert(found[i]);
      result.Folders.append(found[i]);
      result.Mp3Entries.push_back(counts[static_cast<std::size_t>(i)]);
    }
  }
  return result;
}

int RunFolders(const char* command, const TAlbumFolders& albums, int jobs, const TRunFeedback& feedback,
               const std::function<int(const QString& folder)>& work) {
  struct TOutcome {
    bool done = false;
    int status = 0;
    QByteArray out;
    QByteArray err;
    TFileCounts counts;
  };
  const QStringList& folders = albums.Folders;
  const qsizetype count = folders.size();
  std::vector<TOutcome> outcomes(static_cast<std::size_t>(count));
  std::mutex lock;
  std::condition_variable finished;
  qsizetype next = 0;
  QString begunLast;

  const auto worker = [&] {
    for (;;) {
      qsizetype index;
      {
        const std::lock_guard<std::mutex> guard(lock);
        if (next >= count) return;
        index = next++;
        begunLast = folders[index];
      }
      TOutcome outcome;
      {
        TOutputCapture capture(folders[index]);
        try {
          outcome.status = work(folders[index]);
        } catch (const std::exception& e) {
          WriteErr("jacketizer-cli: " + DisplayFileName(folders[index]).toUtf8() +
                   ": unexpected error: " + QByteArray(e.what()) + '\n');
          outcome.status = 1;
        } catch (...) {
          WriteErr("jacketizer-cli: " + DisplayFileName(folders[index]).toUtf8() + ": unexpected error\n");
          outcome.status = 1;
        }
        outcome.out = std::move(capture.Out);
        outcome.err = std::move(capture.Err);
        outcome.counts = capture.Counts;
      }
      outcome.done = true;
      {
        const std::lock_guard<std::mutex> guard(lock);
        outcomes[static_cast<std::size_t>(index)] = std::move(outcome);
      }
      finished.notify_one();
    }
  };

  // A single folder runs on this thread: a thread of its own would only add
  // its start to a short command.
  const int threads = count <= 1 ? 0 : static_cast<int>(qMin<qsizetype>(qMax(1, jobs), count));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

  int totalFiles = 0;
  for (int entries : albums.Mp3Entries) totalFiles += entries;
  const QByteArray prefix = "jacketizer-cli " + QByteArray(command) + ": ";
  const auto started = std::chrono::steady_clock::now();
  TFileCounts total;
  bool progressShown = false;
  const auto clearProgress = [&] {
    if (progressShown) WriteErr("\r\033[K");
    progressShown = false;
  };
  // current: the folder begun last, read under the lock.
  const auto drawProgress = [&](qsizetype done, const QString& current) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    QString line = QStringLiteral("folders %1/%2, files %3/%4, %5 files/s, %6")
                       .arg(done)
                       .arg(count)
                       .arg(total.Files)
                       .arg(qMax(totalFiles, total.Files))
                       .arg(seconds > 0 ? total.Files / seconds : 0.0, 0, 'f', 1)
                       .arg(DisplayFileName(current));
    line = QString::fromUtf8(prefix) + line;
    const int width = TerminalWidth() - 1;
    if (line.size() > width) line = line.left(width - 3) + QStringLiteral("...");
    WriteErr("\r\033[K" + line.toUtf8());
    progressShown = true;
  };

  // This thread writes the outcomes in folder order as they become ready,
  // and redraws the progress display meanwhile.
  int status = 0;
  int foldersWithFailures = 0;
  if (feedback.Progress && count > 0) drawProgress(0, folders.first());
  if (threads == 0) worker();
  for (qsizetype i = 0; i < count; ++i) {
    TOutcome outcome;
    {
      std::unique_lock<std::mutex> guard(lock);
      while (!outcomes[static_cast<std::size_t>(i)].done) {
        if (!finished.wait_for(guard, std::chrono::milliseconds(250), [&] {
              return outcomes[static_cast<std::size_t>(i)].done;
            }) &&
            feedback.Progress) {
          drawProgress(i, begunLast);
        }
      }
      outcome = std::move(outcomes[static_cast<std::size_t>(i)]);
    }
    clearProgress();
    if (!outcome.out.isEmpty()) WriteOut(outcome.out);
    if (!outcome.err.isEmpty()) WriteErr(outcome.err);
    if (feedback.Verbose)
      WriteErr(prefix + DisplayFileName(folders[i]).toUtf8() + "/: " +
               CountsText(outcome.counts, feedback.Outcomes).toUtf8() + '\n');
    total.Add(outcome.counts);
    status = qMax(status, outcome.status);
    if (outcome.status != 0) ++foldersWithFailures;
    if (feedback.Progress && i + 1 < count) {
      const std::lock_guard<std::mutex> guard(lock);
      drawProgress(i + 1, begunLast);
    }
  }
  for (std::thread& thread : pool) thread.join();
  clearProgress();
  if (feedback.Summary) {
    QString folderText = QStringLiteral("%1 folder(s)").arg(count);
    if (foldersWithFailures > 0) folderText += QStringLiteral(" (%1 with failures)").arg(foldersWithFailures);
    WriteErr(prefix + folderText.toUtf8() + ", " + CountsText(total, feedback.Outcomes).toUtf8() + '\n');
  }
  return status;
}

}  // namespace jz::cli
