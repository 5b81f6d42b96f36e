#pragma once

#include "covers/cover_preparation.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

namespace jz {

// Prepared covers remembered between runs, so that a run over folders whose
// files already hold their cover need not decode, scale and encode each
// picture again only to learn which bytes it would write. One file per
// entry in the cache folder, named by its key; an entry holds its key, the
// prepared cover and a SHA-256 of all that. An entry that cannot be read, is
// cut short or does not match its hash is ignored (and replaced by the next
// store). Entries are written to a temporary file and renamed into place;
// the folder is kept below a size limit by removing the entries used least
// recently. Every failure of the cache is silent: it only ever saves work.
//
// An entry is only a hint: a job compares it with what a file holds, and a
// file that does not hold exactly its bytes gets the cover prepared anew.
// Safe to use from several threads at once.
class TCoverCache {
 public:
  // Bytes the folder may hold; beyond it the least recently used entries go.
  static constexpr qint64 kDefaultLimit = 64ll << 20;

  // folder empty: a cache that finds nothing and stores nothing.
  explicit TCoverCache(QString folder, qint64 limit = kDefaultLimit);

  // $XDG_CACHE_HOME/jacketizer/covers, or ~/.cache/jacketizer/covers when
  // XDG_CACHE_HOME is unset or not absolute; empty when neither is known.
  static QString DefaultFolder();

  // The key of a cover prepared from these picture file bytes at this cover
  // size (CoverSizeForIndex), with the MIME type the file's extension names
  // (CoverMimeTypeForPath), by this program's encoders (their versions and
  // the JPEG quality are part of it): 32 bytes.
  static QByteArray Key(const QByteArray& sourceBytes, int coverSize, const QByteArray& extensionMimeType);

  const QString& Folder() const { return folder_; }

  // The entry stored under the key, when there is a sound one. A hit marks
  // the entry as used now.
  std::optional<TPreparedCover> Find(const QByteArray& key) const;
  // Stores the cover under the key (replacing any entry there), then trims
  // the folder when it has grown beyond the limit.
  void Store(const QByteArray& key, const TPreparedCover& cover) const;

 private:
  QString EntryPath(const QByteArray& key) const;
  void Trim() const;

  QString folder_;
  qint64 limit_;
  mutable std::mutex lock_;
  mutable bool scanned_ = false;  // the folder's size is known (counted once, at the first store)
  mutable qint64 bytes_ = 0;      // what the folder holds, as far as this object knows
};

}  // namespace jz
