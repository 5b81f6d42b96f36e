#pragma once

#include "base/core_error.h"

#include <QString>

#include <memory>
#include <vector>

namespace jz {

// The record of one listed MP3 file: metadata, full path and playing time.
class TAudioFile {
 public:
  TAudioFile() = default;

  // Fills the record from the file; never fails (fallback values instead,
  // and LoadFailure says why when the file could not be opened).
  void LoadFile(const QString& path);
  void ReadFileData(const QString& path);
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
};

// The owning, ordered audio file list.
using TAudioFileList = std::vector<std::unique_ptr<TAudioFile>>;

}  // namespace jz
