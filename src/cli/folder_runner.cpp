#include "cli/folder_runner.h"

#include "base/file_names.h"
#include "cli/cli_output.h"
#include "cli/folder_command_support.h"

#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace jz::cli {
namespace {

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
void Walk(const QString& folder, QStringList& out, int depth) {
  // A guard against absurd depths (bind mounts and the like).
  if (depth > 256) return;
  DIR* dir = ::opendir(EncodeFileName(folder).constData());
  if (dir == nullptr) return;
  bool holdsMp3 = false;
  QStringList subFolders;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (IsMp3Name(name)) holdsMp3 = true;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      isDir = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    if (isDir) subFolders.append(DecodeFileName(name));
  }
  ::closedir(dir);
  if (holdsMp3) out.append(folder);
  std::sort(subFolders.begin(), subFolders.end(), NameBefore);
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  for (const QString& name : subFolders) Walk(prefix + name, out, depth + 1);
}

}  // namespace

std::vector<TOption> FolderRunOptions() {
  return {{QStringLiteral("recursive"), 'r', {},
           QStringLiteral("every folder below each FOLDER that holds MP3 files is an album of its own")},
          {QStringLiteral("jobs"), 'j', QStringLiteral("N"),
           QStringLiteral("work on N folders at once (default: the number of cores)")}};
}

bool ReadFolderRunOptions(const TParsedArgs& parsed, TFolderRunOptions& out, QString& error) {
  out.Recursive = parsed.Has(QStringLiteral("recursive"));
  out.Jobs = static_cast<int>(qMax(1u, std::thread::hardware_concurrency()));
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
    if (recursive) {
      Walk(AbsolutePath(arg), found, 0);
    } else {
      found.append(AbsolutePath(arg));
    }
    for (const QString& folder : found) {
      if (seen.contains(folder)) continue;
      seen.insert(folder);
      result.Folders.append(folder);
    }
  }
  return result;
}

int RunFolders(const QStringList& folders, int jobs, const std::function<int(const QString& folder)>& work) {
  struct TOutcome {
    bool done = false;
    int status = 0;
    QByteArray out;
    QByteArray err;
  };
  const qsizetype count = folders.size();
  std::vector<TOutcome> outcomes(static_cast<std::size_t>(count));
  std::mutex lock;
  std::condition_variable finished;
  qsizetype next = 0;

  const auto worker = [&] {
    for (;;) {
      qsizetype index;
      {
        const std::lock_guard<std::mutex> guard(lock);
        if (next >= count) return;
        index = next++;
      }
      TOutcome outcome;
      {
        TOutputCapture capture(folders[index]);
        try {
          outcome.status = work(folders[index]);
        } catch (const std::exception& e) {
          WriteErr("jacketizer-cli: " + DisplayFileName(folders[index]).toUtf8() + ": unexpected error: " +
                   QByteArray(e.what()) + '\n');
          outcome.status = 1;
        }
        outcome.out = std::move(capture.Out);
        outcome.err = std::move(capture.Err);
      }
      outcome.done = true;
      {
        const std::lock_guard<std::mutex> guard(lock);
        outcomes[static_cast<std::size_t>(index)] = std::move(outcome);
      }
      finished.notify_one();
    }
  };

  const int threads = static_cast<int>(qMin<qsizetype>(qMax(1, jobs), count));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

  // This thread writes the outcomes in folder order as they become ready.
  int status = 0;
  for (qsizetype i = 0; i < count; ++i) {
    TOutcome outcome;
    {
      std::unique_lock<std::mutex> guard(lock);
      finished.wait(guard, [&] { return outcomes[static_cast<std::size_t>(i)].done; });
      outcome = std::move(outcomes[static_cast<std::size_t>(i)]);
    }
    if (!outcome.out.isEmpty()) WriteOut(outcome.out);
    if (!outcome.err.isEmpty()) WriteErr(outcome.err);
    status = qMax(status, outcome.status);
  }
  for (std::thread& thread : pool) thread.join();
  return status;
}

}  // namespace jz::cli
