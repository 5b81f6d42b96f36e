#pragma once

#include "audio/audio_file.h"
#include "base/file_identity.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <ctime>
#include <memory>
#include <vector>

namespace jz {

// What the last embed into a folder found its files to hold, so that a
// re-run need not read files that nobody has changed since. For each file
// that the embed found to hold exactly what it would write (and so left
// alone): its identity then (device, inode, size, modification and change
// times), its record as the listing made it, and the digest of the front
// cover it holds (CoverDigest). A later embed takes such a file's record
// from here, without opening the file, while a stat shows the identity
// unchanged; when the cover it would write has that digest, the file is
// left alone again without being read.
//
// Any write to a file changes its change time (which no program can set)
// and so its identity: the entry no longer matches and the file is read
// again. A write within the same tick of the file system's clock as the
// state that was verified could keep the times: an entry is made only for a
// file whose times lie at least kSettledMargin (kCoarseSettledMargin for a
// file system that keeps whole seconds only) before the listing began, so
// that any later write gives other times.
//
// One file per folder in the cache folder, named by a digest of the
// folder's path; it holds the path, the entries and a SHA-256 of all that.
// One that cannot be read, is cut short, belongs to another folder or fails
// its hash is ignored, as if there were none. Written to a temporary file
// and renamed into place, not synced: it only ever saves reads.
class TVerifiedFiles {
 public:
  static constexpr qint64 kSettledMarginNs = 100'000'000;       // 0.1 s
  static constexpr qint64 kCoarseSettledMarginNs = 2'000'000'000;  // FAT keeps 2-second times

  struct TEntry {
    TFileIdentity Identity;
    QByteArray CoverDigest;  // 32 bytes
    // The record's fields as the listing read them (FileName is the folder
    // plus the entry's name).
    QString Title, Artist, Album, Genre, Year, Comment;
    quint8 Track = 0;
    qint32 Duration = 0;
  };

  // $XDG_CACHE_HOME/jacketizer/folders, or ~/.cache/jacketizer/folders
  // when XDG_CACHE_HOME is unset or not absolute; empty when neither is known.
  static QString DefaultFolder();

  // The entries kept for folder (the path delimiter is appended when it
  // does not end with one) in cacheFolder; none when cacheFolder is empty or holds no sound file for
  // it. listingStart: when the listing that the new entries come from began
  // (now by default); only files settled before it get an entry.
  TVerifiedFiles(QString cacheFolder, QString folder);
  TVerifiedFiles(QString cacheFolder, QString folder, struct timespec listingStart);

  const QString& Folder() const { return folder_; }
  int KeptCount() const { return static_cast<int>(kept_.size()); }

  // The record of the file at path (in this folder) taken from its entry,
  // when a stat shows it unchanged since: FileName is path, LoadedIdentity
  // the identity, VerifiedCoverDigest the entry's digest. Null otherwise.
  // Safe to call from several threads.
  std::unique_ptr<TAudioFile> KnownRecord(const QString& path) const;

  // The entry the next embed will find for the record's file: it holds the
  // cover of this digest, verified by a read of the file whose identity was
  // identity. Ignored unless that is the identity the record was loaded with
  // (so that the record's fields describe what was verified) and the file
  // had settled before the listing began.
  void Verified(const TAudioFile& record, const TFileIdentity& identity, const QByteArray& coverDigest);

  // Replaces the folder's file with the entries given to Verified since
  // construction (none: the file goes). Nothing is written when the file
  // already holds exactly these entries.
  void Save() const;

  // The cache file's path for the folder.
  QString FilePath() const;

  // The digest an entry holds for the cover the embed would write: SHA-256
  // of the MIME type, a zero byte and the picture bytes.
  static QByteArray CoverDigest(const QByteArray& mimeType, const QByteArray& pictureBytes);

  // True when the identity's times lie far enough before the moment to be
  // told apart from those of any later write.
  static bool Settled(const TFileIdentity& identity, const struct timespec& moment);

 private:
  QByteArray Serialise(const std::vector<std::pair<QByteArray, TEntry>>& entries) const;
  void Parse(const QByteArray& bytes);

  QString cacheFolder_;
  QString folder_;
  struct timespec listingStart_ {};
  QHash<QByteArray, TEntry> kept_;                     // by the name's bytes, as read
  QByteArray keptBytes_;                               // the file as read, for Save's comparison
  std::vector<std::pair<QByteArray, TEntry>> fresh_;  // given to Verified, in order
};

}  // namespace jz
