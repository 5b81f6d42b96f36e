#pragma once

#include <QString>

#include <cstdint>

struct stat;

namespace jz {

// What tells one file from another and a file from its changed self: the
// device and inode name the file; size, modification and status-change time
// (with nanoseconds) change with every write. The status-change time cannot
// be set by a user, so a file written and given back its old mtime is still
// seen as changed.
struct TFileIdentity {
  bool Valid = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = -1;
  std::int64_t MTimeSec = 0;
  std::int64_t MTimeNsec = 0;
  std::int64_t CTimeSec = 0;
  std::int64_t CTimeNsec = 0;

  static TFileIdentity FromStat(const struct stat& st);
  // The identity of an open descriptor; invalid when fstat fails.
  static TFileIdentity OfDescriptor(int fd);
  // The identity of the file a path names (links followed); invalid when stat fails.
  static TFileIdentity OfPath(const QString& path);

  // The same file (device and inode), whatever happened to its content.
  bool SameFile(const TFileIdentity& other) const {
    return Valid && other.Valid && Device == other.Device && Inode == other.Inode;
  }
  // The same file, unchanged: also size and both times.
  bool Unchanged(const TFileIdentity& other) const {
    return SameFile(other) && Size == other.Size && MTimeSec == other.MTimeSec && MTimeNsec == other.MTimeNsec &&
           CTimeSec == other.CTimeSec && CTimeNsec == other.CTimeNsec;
  }
};

}  // namespace jz
