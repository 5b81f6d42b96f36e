// `pictures FILE [--extract DIR]`: lists the picture frames of a file's ID3v2
// tag, one tab-separated line per frame (index from 0, "[type name]
// description", MIME type, byte count), and with --extract writes each
// picture's bytes to DIR as <index>.<jpg|png|bmp|bin>, never over an existing
// file. FILE is opened without blocking and only when it is a regular file
// (a FIFO or device named x.mp3 fails with "not a regular file").

#include "base/file_names.h"
#include "base/regular_file.h"
#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/error_texts.h"
#include "covers/picture_file.h"
#include "tags/id3v2_tag.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jz::cli {
namespace {

// The file extension for a picture by its MIME type, as the picture decoder
// chooses its format: the full MIME types exactly, the three-letter forms in
// any letter case.
const char* PictureExtension(const QByteArray& mime) {
  switch (FormatForMimeType(mime)) {
    case TPictureFormat::Jpeg: return "jpg";
    case TPictureFormat::Png: return "png";
    case TPictureFormat::Bmp: return "bmp";
    case TPictureFormat::None: break;
  }
  return "bin";
}

void Err(const QString& line) { Complain("pictures", line); }

class TPicturesCommand : public TCommand {
 public:
  const char* Name() const override { return "pictures"; }
  const char* Synopsis() const override { return "pictures FILE [--extract DIR]"; }

  int Run(const QStringList& args) override {
    QString file;
    QString extractDir;
    bool extract = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
      const QString& arg = args[i];
      if (!optionsEnded && arg == u"--") {
        optionsEnded = true;
      } else if (optionsEnded) {
        if (!file.isEmpty() || arg.isEmpty()) return Usage();
        file = arg;
      } else if (arg == u"--extract") {
        if (extract || i + 1 >= args.size()) return Usage();
        extract = true;
        extractDir = args[++i];
        if (extractDir.isEmpty()) return Usage();
      } else if (arg.startsWith(u'-') && arg != u"-") {
        return Usage();
      } else if (file.isEmpty()) {
        file = arg;
        if (file.isEmpty()) return Usage();
      } else {
        return Usage();
      }
    }
    if (file.isEmpty()) return Usage();

    // Opened here, without blocking and regular files only, and read as a
    // stream: listing never writes, so the tag needs no file identity.
    QFile input;
    const TOpenOutcome opened = OpenRegularFile(input, file, QIODevice::ReadOnly);
    if (!opened.Ok()) {
      Err(QStringLiteral("%1: %2").arg(DisplayFileName(file),
                                       opened.Failure == TOpenFailure::NotFound     ? QStringLiteral("no such file")
                                       : opened.Failure == TOpenFailure::NotRegular ? EnglishError(opened.Error(file))
                                                                                    : QStringLiteral("cannot be opened")));
      return kExitFailed;
    }
    TID3v2Tag tag;
    const TResultCode read = tag.ReadFromStream(input);
    input.close();
    int status = kExitOk;
    if (read != rc::Success && read != rc::NoTag && read != rc::UnsupportedVersion) {
      Err(QStringLiteral("%1: the tag could not be read completely (code %2); listing the frames read before")
              .arg(DisplayFileName(file))
              .arg(read));
      status = kExitFailed;
    }
    if (extract) {
      struct stat st {};
      if (::stat(EncodeFileName(extractDir).constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        Err(QStringLiteral("%1: exists and is not a folder; nothing extracted").arg(DisplayFileName(extractDir)));
        return kExitFailed;
      }
      if (!QDir().mkpath(extractDir)) {
        Err(QStringLiteral("%1: the folder cannot be created").arg(DisplayFileName(extractDir)));
        return kExitFailed;
      }
    }

    const std::vector<TID3v2Frame*> pictures = tag.GetAllPictureFrames();
    for (size_t index = 0; index < pictures.size(); ++index) {
      const TPictureFields fields = pictures[index]->GetPicture();
      const QByteArray& mime = fields.Mime;
      const quint8 type = fields.Type;
      const QByteArray bytes = fields.Bytes.toByteArray();
      const QString& description = fields.Description;
      const char* typeName = PictureTypeNames[type < PictureTypeNames.size() ? type : 0];
      WriteOutLine(QStringLiteral("%1\t[%2] %3\t%4\t%5")
              .arg(index)
              .arg(QString::fromLatin1(typeName), LineField(description), LineField(QString::fromLatin1(mime)))
              .arg(bytes.size()));
      if (extract && !Extract(extractDir, index, mime, bytes)) status = kExitFailed;
    }
    return status;
  }

 private:
  static int Usage() {
    WriteErr("usage: jacketizer-cli pictures FILE [--extract DIR]\n");
    return kExitUsage;
  }

  static bool Extract(const QString& dir, size_t index, const QByteArray& mime, const QByteArray& bytes) {
    const QString path = QDir(dir).filePath(QStringLiteral("%1.%2").arg(index).arg(PictureExtension(mime)));
    if (bytes.isEmpty()) {
      Err(QStringLiteral("picture %1 holds no picture bytes; nothing written").arg(index));
      return true;
    }
    // Created exclusively (O_EXCL, which also refuses a symbolic link): an
    // existing entry of any kind (file, link, FIFO, device) stays as it is.
    const int fd = ::open(EncodeFileName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      QString why = QString::fromLocal8Bit(std::strerror(error));
      if (error == EEXIST) {
        const QString kind = CheckReplaceableTarget(path, true);
        why = kind.isEmpty() ? QStringLiteral("exists") : QStringLiteral("exists and is %1").arg(kind);
      }
      Err(QStringLiteral("%1: %2, not written").arg(DisplayFileName(path), why));
      return false;
    }
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      ::unlink(EncodeFileName(path).constData());
      Err(QStringLiteral("%1: cannot be opened for writing, not written").arg(DisplayFileName(path)));
      return false;
    }
    if (out.write(bytes) != bytes.size() || !out.flush()) {
      Err(QStringLiteral("%1: %2").arg(DisplayFileName(path), out.errorString()));
      out.close();
      ::unlink(EncodeFileName(path).constData());
      return false;
    }
    out.close();
    return true;
  }
};

}  // namespace

std::unique_ptr<TCommand> MakePicturesCommand() { return std::make_unique<TPicturesCommand>(); }

}  // namespace jz::cli
