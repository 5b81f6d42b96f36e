#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace jz {

// The record of one listed MP3 file: metadata, full path and playing time.
class TAudioFile {
 public:
  TAudioFile() = default;

  // Fills the record from the file; never fails (fallback values instead).
  void LoadFile(const QString& path);
  void ReadFileData(const QString& path);
  void ResetFields();

  // Keeps only the low 8 bits: 300 is stored as 44, -1 as 255.
  void SetTrack(long long value) { Track = static_cast<quint8>(value & 0xFF); }
  // The text of FileName after its last path delimiter.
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
};

// The owning, ordered audio file list.
using TAudioFileList = std::vector<std::unique_ptr<TAudioFile>>;

}  // namespace jz
