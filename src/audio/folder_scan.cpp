#include "audio/folder_scan.h"

#include "base/error_report.h"
#include "base/file_names.h"
#include "base/write_journal.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace jz {

bool FolderOrderLess(const QString& a, const QString& b) {
  const int folded = a.compare(b, Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  const QByteArray ea = EncodeFileName(a);
  const QByteArray eb = EncodeFileName(b);
  const int bytes = std::memcmp(ea.constData(), eb.constData(), static_cast<size_t>(qMin(ea.size(), eb.size())));
  return bytes != 0 ? bytes < 0 : ea.size() < eb.size();
}

std::optional<QStringList> ListFolderNames(const QString& folder) {
  // Read by bytes: Qt's own listing turns bytes that are not UTF-8 into
  // U+FFFD, and such a name can then be neither opened nor told apart.
  DIR* dir = ::opendir(EncodeFileName(folder).constData());
  if (dir == nullptr) return std::nullopt;
  QStringList names;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.append(DecodeFileName(QByteArrayView(name, static_cast<qsizetype>(std::strlen(name)))));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), FolderOrderLess);
  return names;
}

namespace {

// One loading thread for every this many entries: for fewer, a helper's
// start would cost more than it saves.
constexpr int kEntriesPerThread = 16;

// The cores this process may run on (taskset, cgroup cpusets), taken once.
struct TUsableCores {
  int Count = 1;
#ifdef __linux__
  cpu_set_t Set{};
  bool Known = false;
#endif
};

const TUsableCores& UsableCores() {
  static const TUsableCores cores = [] {
    TUsableCores out;
#ifdef __linux__
    CPU_ZERO(&out.Set);
    if (::sched_getaffinity(0, sizeof out.Set, &out.Set) == 0) {
      out.Known = true;
      out.Count = std::max(1, CPU_COUNT(&out.Set));
      return out;
    }
#endif
    out.Count = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return out;
  }();
  return cores;
}

// A new thread starts on its creator's core, and the scheduler moves it to an
// idle one only at a later balancing, often after the whole scan: a helper
// left there shared the core and saved nothing. So a helper is moved to the
// other usable cores at once and, when it runs, allows itself all of them
// again (AllowAllUsableCores), so that a busy core does not hold it.
void MoveOffThisCore(std::thread::native_handle_type helper) {
#ifdef __linux__
  const TUsableCores& cores = UsableCores();
  const int here = ::sched_getcpu();
  if (!cores.Known || here < 0 || !CPU_ISSET(here, &cores.Set)) return;
  cpu_set_t others = cores.Set;
  CPU_CLR(here, &others);
  if (CPU_COUNT(&others) > 0) ::pthread_setaffinity_np(helper, sizeof others, &others);
#else
  (void)helper;
#endif
}

void AllowAllUsableCores() {
#ifdef __linux__
  const TUsableCores& cores = UsableCores();
  if (cores.Known) ::sched_setaffinity(0, sizeof cores.Set, &cores.Set);
#endif
}

// Threads loading records in all scans of this process at the moment: a scan
// takes helpers only for cores that no other scan is loading on (the CLI
// runs many folders at once).
std::atomic<int> gLoadingThreads{0};

// A job that helper threads work on together with the thread that posts it.
class THelperJob {
 public:
  virtual void RunHelper() = 0;

 protected:
  ~THelperJob() = default;
};

// The helper threads of the folder scans, kept for the life of the process:
// started when a scan first needs them, then waiting for the next scan. An
// idle helper costs nothing, while ending a thread costs about what starting
// one does. The pool is never destroyed, so that a helper waiting at the
// process's exit holds nothing that exit takes down.
class THelperPool {
 public:
  static THelperPool& Instance() {
    static THelperPool* const pool = new THelperPool;
    return *pool;
  }

  // Puts job to up to n helpers, idle ones first, new ones while the pool
  // has fewer than limit; returns how many took it. Each calls
  // job.RunHelper() once, then adds itself to done.
  int Post(THelperJob& job, int n, int limit, std::atomic<int>& done) {
    // A forked child has none of the helpers (and the lock may have been
    // held by one of them): it loads on its own thread.
    if (::getpid() != owner_) return 0;
    int posted = 0;
    const std::lock_guard<std::mutex> guard(lock_);
    for (auto& helper : helpers_) {
      if (posted == n) break;
      if (helper->Job != nullptr) continue;
      Assign(*helper, job, done);
      ++posted;
    }
    while (posted < n && static_cast<int>(helpers_.size()) < limit) {
      try {
        helpers_.reserve(helpers_.size() + 1);
        auto helper = std::make_unique<THelper>();
        std::thread thread([this, h = helper.get()] { Serve(*h); });
        helper->Handle = thread.native_handle();
        thread.detach();
        helpers_.push_back(std::move(helper));
      } catch (const std::exception&) {
        break;  // no more threads (or memory) to be had: the ones there do the work
      }
      Assign(*helpers_.back(), job, done);
      ++posted;
    }
    return posted;
  }

  // Waits until done reaches count (each helper that took the job counts it
  // as its last touch of the job).
  void Wait(const std::atomic<int>& done, int count) {
    // A helper's last record usually ends within microseconds of this
    // thread's: a short spin spares the sleep and the wake-up.
    for (int i = 0; i < 200 && done.load() < count; ++i) std::this_thread::yield();
    if (done.load() >= count) return;
    std::unique_lock<std::mutex> guard(lock_);
    finished_.wait(guard, [&] { return done.load() >= count; });
  }

 private:
  struct THelper {
    std::thread::native_handle_type Handle{};
    std::condition_variable Wake;
    THelperJob* Job = nullptr;  // null: idle
    std::atomic<int>* Done = nullptr;
  };

  void Assign(THelper& helper, THelperJob& job, std::atomic<int>& done) {
    helper.Job = &job;
    helper.Done = &done;
    MoveOffThisCore(helper.Handle);
    helper.Wake.notify_one();
  }

  void Serve(THelper& helper) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      helper.Wake.wait(guard, [&] { return helper.Job != nullptr; });
      THelperJob* const job = helper.Job;
      std::atomic<int>* const done = helper.Done;
      guard.unlock();
      AllowAllUsableCores();
      job->RunHelper();
      guard.lock();
      helper.Job = nullptr;
      helper.Done = nullptr;
      // The job may end as soon as it sees this count: nothing of it is
      // touched afterwards.
      done->fetch_add(1);
      finished_.notify_all();
    }
  }

  const pid_t owner_ = ::getpid();  // the process whose threads the helpers are
  std::mutex lock_;
  std::condition_variable finished_;
  std::vector<std::unique_ptr<THelper>> helpers_;
};

// The records of one folder loaded on the calling thread and helpers. The
// calling thread runs the steps in index order, a few ahead of the loads;
// every thread takes the next index whose step has passed. A step that
// returns false (or throws) closes the scan at its index: no record from
// there on is loaded, the ones before it all are.
class TParallelLoad final : public THelperJob {
 public:
  TParallelLoad(const QStringList& paths, const TScanStep& beforeFile, int helpers, bool holdTagRegions)
      : paths_(paths),
        step_(beforeFile),
        hold_(holdTagRegions),
        slots_(static_cast<size_t>(paths.size())),
        lookahead_(4 * (helpers + 1)) {
    if (!step_) Close(Count());
    posted_ = THelperPool::Instance().Post(*this, helpers, std::max(helpers, UsableCores().Count - 1), done_);
  }
  ~TParallelLoad() { Finish(); }
  TParallelLoad(const TParallelLoad&) = delete;
  TParallelLoad& operator=(const TParallelLoad&) = delete;

  // Loads until every record is loaded or a step stopped the scan; then the
  // records before the stop, their reports passed on in order.
  TAudioFileList Run() {
    for (;;) {
      StepUpTo(std::min(Count(), next_.load() + lookahead_));
      const int index = next_.fetch_add(1);
      if (index >= Count()) {
        // Every index is taken; helpers may still wait for their steps.
        StepUpTo(Count());
        break;
      }
      if (!StepUpTo(index + 1)) break;
      Load(index);
    }
    Finish();
    TAudioFileList files;
    files.reserve(static_cast<size_t>(stepped_));
    for (int i = 0; i < stepped_; ++i) {
      TSlot& slot = slots_[static_cast<size_t>(i)];
      for (const TCoreError& error : slot.Errors) ReportError(error);
      if (slot.Failure) std::rethrow_exception(slot.Failure);
      files.push_back(std::move(slot.Record));
    }
    if (stepFailure_) std::rethrow_exception(stepFailure_);
    return files;
  }

  void RunHelper() override {
    for (;;) {
      const int index = next_.fetch_add(1);
      if (index >= Count()) return;
      if (index >= allowed_.load()) {
        std::unique_lock<std::mutex> guard(lock_);
        ++waiting_;
        wake_.wait(guard, [&] { return index < allowed_.load() || closed_.load(); });
        --waiting_;
        if (index >= allowed_.load()) return;
      }
      Load(index);
    }
  }

 private:
  struct TSlot {
    std::unique_ptr<TAudioFile> Record;
    std::vector<TCoreError> Errors;  // what the load reported
    std::exception_ptr Failure;
  };

  int Count() const { return static_cast<int>(paths_.size()); }

  // Runs the steps up to index end (exclusive) that have not run; false when
  // the scan is closed before end. A step that throws closes the scan at its
  // index; its exception is thrown once the records before it are passed on.
  bool StepUpTo(int end) {
    const int before = stepped_;
    while (!closed_ && stepped_ < end) {
      bool go = false;
      try {
        go = step_(stepped_, Count(), paths_[stepped_]);
      } catch (...) {
        stepFailure_ = std::current_exception();
      }
      if (!go) {
        Close(stepped_);
        break;
      }
      ++stepped_;
      allowed_.store(stepped_);
      if (stepped_ == Count()) Close(stepped_);
    }
    if (stepped_ != before) Wake();
    return stepped_ >= end;
  }

  void Close(int end) {
    stepped_ = end;
    allowed_.store(end);
    closed_.store(true);
    Wake();
  }

  void Wake() {
    if (waiting_.load() == 0) return;
    { const std::lock_guard<std::mutex> guard(lock_); }
    wake_.notify_all();
  }

  void Load(int index) {
    TSlot& slot = slots_[static_cast<size_t>(index)];
    std::vector<TCoreError>* const before = SetThreadErrorSink(&slot.Errors);
    try {
      slot.Record = std::make_unique<TAudioFile>();
      slot.Record->LoadFile(paths_[index], hold_);
    } catch (...) {
      slot.Failure = std::current_exception();
    }
    SetThreadErrorSink(before);
  }

  // Closes the scan and waits for the helpers' last records.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    if (!closed_) Close(stepped_);
    if (posted_ > 0) THelperPool::Instance().Wait(done_, posted_);
  }

  const QStringList& paths_;
  const TScanStep& step_;
  const bool hold_;
  std::vector<TSlot> slots_;
  const int lookahead_;
  int stepped_ = 0;                  // steps that returned true (the calling thread's)
  std::atomic<int> allowed_{0};      // indexes below it may be loaded
  std::atomic<bool> closed_{false};  // allowed_ is final
  std::atomic<int> next_{0};         // the next index to take
  std::atomic<int> waiting_{0};      // helpers waiting for a step
  std::atomic<int> done_{0};         // helpers finished with this job
  int posted_ = 0;                   // helpers that took it
  bool finished_ = false;
  std::exception_ptr stepFailure_;
  std::mutex lock_;
  std::condition_variable wake_;
};

// The entries' paths (AudioEntryNames). The names are taken first, so that
// the step knows how many records follow.
QStringList ScanPaths(const QString& folder, const QStringList& listed, int limit) {
  QStringList paths = AudioEntryNames(listed, limit);
  for (QString& name : paths) name.prepend(folder);
  return paths;
}

TAudioFileList LoadInOrder(const QStringList& paths, const TScanStep& beforeFile, bool holdTagRegions) {
  TAudioFileList files;
  const int total = static_cast<int>(paths.size());
  for (const QString& path : paths) {
    if (beforeFile && !beforeFile(static_cast<int>(files.size()), total, path)) break;
    auto record = std::make_unique<TAudioFile>();
    record->LoadFile(path, holdTagRegions);
    files.push_back(std::move(record));
  }
  return files;
}

TAudioFileList LoadRecords(const QStringList& paths, const TScanStep& beforeFile, int threads, bool holdTagRegions) {
  // A write batch is the calling thread's: a helper would read past it.
  if (threads <= 1 || paths.size() < 2 || TWriteBatch::Current() != nullptr) {
    return LoadInOrder(paths, beforeFile, holdTagRegions);
  }
  TParallelLoad load(paths, beforeFile, threads - 1, holdTagRegions);
  return load.Run();
}

}  // namespace

QStringList AudioEntryNames(const QStringList& listed, int limit) {
  QStringList names;
  // Every kind of entry counts (hidden, system, broken links, sub-folders,
  // FIFOs), matched without regard to letter case; the record load tells
  // the ones that cannot be read.
  for (const QString& name : listed) {
    if (limit >= 0 && names.size() >= limit) break;
    if (name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) names.append(name);
  }
  return names;
}

TAudioFileList ScanAudioFiles(const QString& folder, int limit, const TScanStep& beforeFile, bool holdTagRegions) {
  const std::optional<QStringList> listed = ListFolderNames(folder);
  if (!listed) return {};
  return ScanListedAudioFiles(folder, *listed, limit, beforeFile, holdTagRegions);
}

TAudioFileList ScanListedAudioFiles(const QString& folder, const QStringList& listed, int limit,
                                    const TScanStep& beforeFile, bool holdTagRegions) {
  // This scan's thread counts as loading; helpers take the cores left.
  const int others = gLoadingThreads.fetch_add(1);
  struct TRelease {
    int Threads = 1;
    ~TRelease() { gLoadingThreads.fetch_sub(Threads); }
  } release;
  const QStringList paths = ScanPaths(folder, listed, limit);
  const int wanted = std::min(UsableCores().Count, static_cast<int>(paths.size() / kEntriesPerThread));
  const int threads = std::max(1, std::min(wanted, UsableCores().Count - others));
  gLoadingThreads.fetch_add(threads - 1);
  release.Threads = threads;
  return LoadRecords(paths, beforeFile, threads, holdTagRegions);
}

TAudioFileList ScanAudioFilesOnThreads(const QString& folder, int limit, const TScanStep& beforeFile, int threads) {
  const std::optional<QStringList> listed = ListFolderNames(folder);
  if (!listed) return {};
  return LoadRecords(ScanPaths(folder, *listed, limit), beforeFile, threads, false);
}

QString DurationText(qint32 seconds) {
  return QString::asprintf("%d:%.2d", seconds / 60, seconds % 60);
}

}  // namespace jz
