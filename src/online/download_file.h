#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace jz {

// The write(2) that WriteDownloadFile calls; tests install one that fails.
using TDownloadWriteFunction = ssize_t (*)(int fd, const void* data, size_t size);
// Installs a replacement and returns the previous one; nullptr restores ::write.
TDownloadWriteFunction SetDownloadWriteFunction(TDownloadWriteFunction function);

// Stores a downloaded picture at path as a regular file. An entry that
// exists there and is not a regular file (a folder, FIFO, device node, or a
// symbolic link, whatever it points at) is refused and left as it is. The
// bytes go into a new file beside the target (created exclusively, never
// through a link), which is synced and renamed over the target, so a failed
// write leaves no partial file and keeps an older one. A failure names the
// path as shown (DisplayFileName) and the system's error (ENOSPC).
TCoreStatus WriteDownloadFile(const QString& path, const QByteArray& bytes);

}  // namespace jz
