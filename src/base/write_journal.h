#pragma once

#include "base/core_error.h"
#include "base/file_identity.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace jz {

// A 64-bit checksum of bytes (the XXH64 construction), chainable through seed.
std::uint64_t Checksum64(const char* data, std::size_t size, std::uint64_t seed = 0);
inline std::uint64_t Checksum64(const QByteArray& bytes, std::uint64_t seed = 0) {
  return Checksum64(bytes.constData(), static_cast<std::size_t>(bytes.size()), seed);
}

// An overwrite prepared for a file that is written in place.
//  - a region (tag write): NewBytes go over the file's bytes from Offset on,
//    whose old content is OldBytes (same length); the file keeps its size.
//  - a whole file (rewrite in place, where a rename could not keep the file's
//    identity): the file becomes NewBytes; OldBytes is its old first
//    OldBytes.size() bytes and OldTail how its old content went on, taken
//    from NewBytes at TailInNew, so a failed write can be rolled back.
struct TPendingWrite {
  QString Path;            // absolute
  int Fd = -1;             // open for reading and writing; the batch owns it
  TFileIdentity Identity;  // the file as it was read; checked again before the first write
  bool WholeFile = false;
  qint64 Offset = 0;        // a region: where it begins (a whole file: 0)
  QByteArray OldBytes;
  QByteArray NewBytes;
  qint64 TailInNew = 0;     // whole file: where in NewBytes the old tail (the audio) begins
  qint64 TailLength = 0;    // whole file: its length
};

// How a queued write ended.
enum class TPendingOutcome {
  Queued,      // not committed yet
  Written,     // the file holds the new bytes and is synced
  Changed,     // the file changed since it was read: not written
  Failed,      // the write failed; the file is rolled back to its old bytes
  LeftToRecovery,  // the write and its roll-back failed: the journal stays, the next start finishes it
};

struct TPendingResult {
  TPendingOutcome Outcome = TPendingOutcome::Queued;
  int Errno = 0;
  TCoreError Problem;  // why, for everything but Written
};

// Writes in place under a write-ahead journal, in groups: Queue collects
// prepared writes; Flush records all of them in one journal (undo entries
// for regions: the old bytes; redo entries for whole files: the new content),
// syncs it once, writes and syncs each file, and removes the journal. So a
// crash at any instant leaves each file old or new once recovery has run.
// Memory stays bounded: the owner flushes when ShouldFlush() says the queued
// bytes or descriptors pass their caps.
//
// While a batch lives as Current() (a job in progress), the tag writer queues
// into it; otherwise it makes one batch per write.
class TWriteBatch {
 public:
  static constexpr qint64 kDefaultByteCap = qint64(64) << 20;
  static constexpr int kMaxQueued = 128;

  // makeCurrent: this batch is Current() for the thread while it lives.
  explicit TWriteBatch(bool makeCurrent = false, qint64 byteCap = kDefaultByteCap);
  // Flushes what is still queued.
  ~TWriteBatch();
  TWriteBatch(const TWriteBatch&) = delete;
  TWriteBatch& operator=(const TWriteBatch&) = delete;

  static TWriteBatch* Current();

  // Takes the write (and its descriptor); returns its ticket.
  int Queue(TPendingWrite&& write);
  bool ShouldFlush() const;
  bool HasQueuedFile(const TFileIdentity& identity) const;
  // Commits everything queued; each ticket then has its result.
  void Flush();
  int TicketCount() const { return static_cast<int>(results_.size()); }
  const TPendingResult& Result(int ticket) const { return results_[static_cast<std::size_t>(ticket)]; }

  // The reason the writer gave for the last write it refused or failed
  // while this batch was current (empty after a success).
  void SetLastProblem(const TCoreError& problem) { lastProblem_ = problem; }
  TCoreError LastProblem() const { return lastProblem_; }

  // For the benchmark that measures what the journal costs: write without one.
  static void SetJournalDisabledForBenchmarks(bool disabled);

 private:
  std::vector<TPendingWrite> queued_;
  std::vector<int> tickets_;
  std::vector<TPendingResult> results_;
  qint64 queuedBytes_ = 0;
  TCoreError lastProblem_;
  TWriteBatch* previous_ = nullptr;
  bool current_ = false;
  qint64 byteCap_;
};

// What recovery did.
struct TRecoveryReport {
  QStringList Recovered;  // files restored to their old bytes or completed with their new ones
  QStringList LeftAlone;  // "<path>: <reason>": entries whose file changed identity since
  QStringList Problems;   // journals that could not be used or finished
  int JournalsRemoved = 0;
};

// The folder for journals of folders that cannot be written:
// $XDG_STATE_HOME/jacketizer (default ~/.local/state/jacketizer).
QString JournalStateFolder();
// True for the names of this program's journal files.
bool IsJournalFileName(const QString& fileName);

// Finishes or undoes the writes of interrupted jobs: the journals beside the
// files in folder (when not empty) and those under JournalStateFolder(). A
// journal that a live job holds is left alone; a torn one (its sync never
// completed, so no file was overwritten yet) is removed.
// stateFolder false leaves the state folder out (a caller that went through
// it once already, at the start of a run over many folders).
TRecoveryReport RecoverInterruptedWrites(const QString& folder, bool stateFolder = true);

}  // namespace jz
