#pragma once

#include "base/core_error.h"

#include <QIODevice>
#include <QString>

class QFile;
struct stat;

namespace jz {

// Why OpenRegularFile failed.
enum class TOpenFailure {
  None,
  NotFound,    // no such file (or a dangling symbolic link)
  NotRegular,  // a FIFO, socket, device or folder: never opened for reading or writing
  Failed,      // any other failure (permissions, ...): SystemError() says which
};

// The outcome of OpenRegularFile.
struct TOpenOutcome {
  TOpenFailure Failure = TOpenFailure::None;
  int Errno = 0;  // the failing call's errno
  bool Ok() const { return Failure == TOpenFailure::None; }
  // The failure as an error kind (FileNotFound, FileNotRegular,
  // FileNotOpened) on path; no error when the open succeeded.
  TCoreError Error(const QString& path) const;
};

// Opens a path (EncodeFileName) into `file` without ever blocking: the open
// itself is made with O_NONBLOCK (so a FIFO without a writer does not wait),
// then fstat must show a regular file, and only then is O_NONBLOCK cleared.
// Symbolic links are followed. `mode` is ReadOnly or ReadWrite (never
// creates; Unbuffered is honoured). The QFile owns the descriptor afterwards.
TOpenOutcome OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode);

// OpenRegularFile's open and check as a bare descriptor (read-only unless
// write), with the fstat it made: -1 when it fails, out saying why. The
// descriptor keeps O_NONBLOCK, which changes nothing for a regular file; the
// caller closes it.
int OpenRegularDescriptor(const QString& path, bool write, struct stat& info, TOpenOutcome& out);

// The same check without opening for content: true when path names (after
// following links) a regular file; false for missing entries and everything
// else. Never blocks.
bool IsRegularFile(const QString& path);

// For a target that is about to be created or replaced (a playlist, an
// extracted picture, a download): empty when nothing exists at the path or
// the path names a regular file (through links, as the caller decides);
// else a short English reason ("not a regular file"). noSymlink refuses a
// symbolic link at the path itself ("a symbolic link").
QString CheckReplaceableTarget(const QString& path, bool noSymlink);

}  // namespace jz
