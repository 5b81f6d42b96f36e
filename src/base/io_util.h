#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;
struct stat;

namespace jz {

// Reads up to n bytes, calling the device again after a short read:
// QIODevice::read returns what one readData call delivered, and a device
// (a pipe, a socket, a slow file system) may deliver less than it holds.
// Stops at the end of the data or a read error; returns the count read.
qint64 ReadFully(QIODevice& device, char* data, qint64 n);

// The same into a new array; never reserves more than the device holds.
QByteArray ReadFully(QIODevice& device, qint64 n);

// Reads up to n bytes at offset into data with pread, again after an
// interruption or a short read: the bytes read (less only at the end of the
// file), or -1 with errno set when a read failed.
qint64 PreadFully(int fd, char* data, qint64 n, qint64 offset);

// Writes size bytes to the descriptor at its file position, again after an
// interruption or a short write. False with errno set; a write that stores
// nothing counts as EIO.
bool WriteFully(int fd, const char* data, qint64 size);
// The same at offset (pwrite), the file position unchanged.
bool WriteFullyAt(int fd, const char* data, qint64 size, qint64 offset);

// Syncs the folder's entries (after a rename or a new entry in it). 0, or
// the errno of the failed open or fsync.
int SyncFolder(const QByteArray& folder);

// The whole of a regular file of 1 to cap bytes, opened without blocking and
// without following a symbolic link at its end; empty when it is no such
// file or a read fails. info, when given, receives its fstat.
QByteArray ReadWholeRegularFile(const QByteArray& path, qint64 cap, struct stat* info = nullptr);

// Replaces the file at path with bytes: written to a new file beside it
// (mode 0600, named path + ".tmp-" and a number) and renamed over it, so that
// a reader finds the old content or the new. Not synced: for caches, whose
// readers check what they read. False when a step failed; nothing was
// replaced then, and the temporary file is gone.
bool ReplaceFileUnsynced(const QByteArray& path, const QByteArray& bytes);

}  // namespace jz
