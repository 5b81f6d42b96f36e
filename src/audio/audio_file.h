#pragma once

#include "base/core_error.h"
#include "base/file_identity.h"

#include <QByteArray>

#include <QString>

#include <memory>
#include <vector>

namespace jz {

struct TTagRegion;

// The record of one listed MP3 file: metadata, full path and playing time.
class TAudioFile {
 public:
  TAudioFile() = default;

  // Fills the record from the file; never fails (fallback values instead,
  // and LoadFailure says why when the file could not be opened).
  // holdTagRegion: for a write that follows (a writing job of the CLI), the
  // ID3v2 tag region is read in one piece and kept in HeldTagRegion, while
  // all records together hold at most 64 MiB.
  void LoadFile(const QString& path, bool holdTagRegion = false);
  void ReadFileData(const QString& path, bool holdTagRegion = false);
  void ResetFields();

  // Keeps only the low 8 bits: 300 is stored as 44, -1 as 255.
  void SetTrack(long long value) { Track = static_cast<quint8>(value & 0xFF); }
  // The text of FileName after its last path delimiter. Like FileName it
  // may hold bytes that are not UTF-8 (file_names.h): show it through
  // DisplayFileName.
  QString FileNamePart() const;

  QString Title;
  QString Artist;
  QString Album;
  QString Genre = QStringLiteral("Other");
  QString Year;
  QString FileName;
  QString Comment;
  quint8 Track = 0;
  qint32 Duration = 0;
  // No error when the file was opened (even if it held no audio); else why
  // it could not be: FileNotRegular for a FIFO, socket, device or folder,
  // FileNotFound, or FileNotOpened with the system's error. The record then
  // holds the fallback values.
  TCoreError LoadFailure;
  // The ID3v2 tag region as the load read it (holdTagRegion), so that a
  // write starts from it (TID3v2Tag::ReadFromRegion, which reads the file
  // instead once it has changed) rather than read the file a second time.
  std::shared_ptr<const TTagRegion> HeldTagRegion;
  // The file's identity when the load opened it (invalid when it could
  // not), so that what a job later learns from the file can be told to
  // describe the same content as the record.
  TFileIdentity LoadedIdentity;
  // Set only for a record taken from an earlier embed's findings instead of
  // a read (TVerifiedFiles): the digest of the front cover that embed found
  // the file to hold exactly as it would write it; the file is unchanged
  // since (LoadedIdentity).
  QByteArray VerifiedCoverDigest;
};

// The owning, ordered audio file list.
using TAudioFileList = std::vector<std::unique_ptr<TAudioFile>>;

}  // namespace jz
