/*
 * Turns the result of fstat or stat into an identity; both lookups share one conversion, and a
 * failed call yields a default identity, which matches nothing, not even another invalid one.
 */
#include "base/file_identity.h"

#include "base/file_names.h"

#include <sys/stat.h>

namespace jz {

TFileIdentity TFileIdentity::FromStat(const struct stat& st) {
  TFileIdentity id;
  id.Valid = true;
  id.Device = static_cast<std::uint64_t>(st.st_dev);
  id.Inode = static_cast<std::uint64_t>(st.st_ino);
  id.Size = static_cast<std::int64_t>(st.st_size);
  id.MTimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  id.MTimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  id.CTimeSec = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  id.CTimeNsec = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  return id;
}

TFileIdentity TFileIdentity::OfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return FromStat(st);
}

TFileIdentity TFileIdentity::OfPath(const QString& path) {
  struct stat st {};
  // Encoding the path restores its escaped bytes, so a name that is not UTF-8 is still found.
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return {};
  return FromStat(st);
}

}  // namespace jz
