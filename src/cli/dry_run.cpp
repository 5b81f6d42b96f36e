#include "cli/dry_run.h"

#include "audio/cover_embedding.h"
#include "base/file_names.h"
#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/cover_problem.h"
#include "cli/json_writer.h"
#include "covers/cover_preparation.h"
#include "covers/picture.h"
#include "covers/picture_file.h"
#include "tags/id3v2_frame.h"
#include "tags/id3v2_tag.h"

#include <algorithm>
#include <vector>

namespace jz::cli {
namespace {

// One file's fate.
struct TFilePlan {
  QString Path;
  QString Action;  // add, replace, keep, remove, fail
  QString Reason;
  int Pictures = -1;  // strip: the pictures that would go
};

QString Field(QString text) {
  for (QChar& c : text) {
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  }
  return text;
}

void WriteFilesText(const std::vector<TFilePlan>& plans, QString& out) {
  for (const TFilePlan& plan : plans) {
    out += plan.Action + u'\t' + Field(DisplayFileName(plan.Path));
    if (plan.Pictures > 0) out += u'\t' + QStringLiteral("%1 picture(s)").arg(plan.Pictures);
    if (!plan.Reason.isEmpty()) out += u'\t' + Field(plan.Reason);
    out += u'\n';
  }
}

void WriteFilesJson(const std::vector<TFilePlan>& plans, TJsonWriter& w) {
  w.Key(u"files");
  w.BeginArray();
  for (const TFilePlan& plan : plans) {
    w.BeginObject();
    w.FieldString(u"path", DisplayFileName(plan.Path));
    w.FieldString(u"action", plan.Action);
    if (plan.Pictures >= 0) w.FieldInt(u"pictures", plan.Pictures);
    if (!plan.Reason.isEmpty()) w.FieldString(u"reason", plan.Reason);
    w.EndObject();
  }
  w.EndArray();
}

int Status(const std::vector<TFilePlan>& plans) {
  for (const TFilePlan& plan : plans)
    if (plan.Action == u"fail") return kExitFailed;
  return kExitOk;
}

}  // namespace

int DryRunEmbed(const TFolderState& state, const TCoverChoice& cover, int coverSizeIndex, const QString& sizeName,
                const TRecordChoice& choice, bool ifMissing, bool json) {
  const QString folder = DisplayFileName(state.CurrentFolder());
  // Checked and prepared as the command would, so that what is said here
  // holds: a cover that cannot be used fails the same way.
  TCoreResult<TPreparedCover> prepared = TCoreResult<TPreparedCover>::Failure({});
  {
    const TCoreResult<TPicture> decoded = LoadPictureFile(cover.Path);
    if (decoded) prepared = PrepareCover(cover.Path, coverSizeIndex);
  }
  if (!prepared) {
    ComplainAbout("embed", folder,
                  QStringLiteral("cannot use the cover %1: %2")
                      .arg(DisplayFileName(cover.Path), DescribeCoverProblem(cover.Path)));
    return kExitFailed;
  }
  const TPreparedCover& picture = prepared.Value();
  TPicture raster;
  LoadPictureFromStream(picture.Bytes, picture.MimeType, raster);

  std::vector<TFilePlan> plans;
  for (std::size_t i : ChosenIndices(state.AudioFiles(), choice)) {
    const TAudioFile& record = *state.AudioFiles()[i];
    TFilePlan plan{record.FileName, QStringLiteral("add"), {}};
    TID3v2Tag tag;
    const TResultCode read = tag.ReadFromFile(record.FileName);
    if (read == rc::NoTag) {
      plan.Reason = QStringLiteral("a new tag");
    } else if (read != rc::Success) {
      plan.Action = QStringLiteral("fail");
      plan.Reason = DescribeResultCode(read);
    } else {
      for (const TID3v2Frame* frame : tag.GetAllPictureFrames()) {
        QByteArray mime, bytes;
        quint8 type = 0;
        QString description;
        frame->GetPicture(mime, type, bytes, description);
        if (type != kFrontCoverType) continue;
        const bool same = mime == picture.MimeType && bytes == picture.Bytes && description == CoverDescription(record);
        plan.Action = same || ifMissing ? QStringLiteral("keep") : QStringLiteral("replace");
        if (same) {
          plan.Reason = QStringLiteral("holds this front cover already");
        } else if (ifMissing) {
          plan.Reason = QStringLiteral("holds a front cover already (--if-missing)");
        }
        break;
      }
    }
    plans.push_back(plan);
  }

  if (json) {
    TJsonWriter w;
    w.BeginObject();
    w.FieldString(u"folder", folder);
    w.FieldBool(u"dryRun", true);
    w.Key(u"cover");
    w.BeginObject();
    w.FieldString(u"path", DisplayFileName(cover.Path));
    w.FieldString(u"reason", cover.Reason);
    w.FieldString(u"size", sizeName);
    w.FieldString(u"mime", QString::fromLatin1(picture.MimeType));
    w.FieldInt(u"width", raster.Width);
    w.FieldInt(u"height", raster.Height);
    w.FieldInt(u"bytes", picture.Bytes.size());
    w.EndObject();
    WriteFilesJson(plans, w);
    w.EndObject();
    WriteOut(w.Data() + '\n');
  } else {
    QString out = QStringLiteral("folder\t") + Field(folder) + u'\n';
    out += QStringLiteral("cover\t") + Field(DisplayFileName(cover.Path)) + u'\t' + cover.Reason + u'\n';
    out += QStringLiteral("picture\t%1\t%2x%3\t%4 bytes\tsize %5\n")
               .arg(QString::fromLatin1(picture.MimeType))
               .arg(raster.Width)
               .arg(raster.Height)
               .arg(picture.Bytes.size())
               .arg(sizeName);
    WriteFilesText(plans, out);
    WriteOut(out.toUtf8());
  }
  return Status(plans);
}

TRecordChoice WithoutFrontCover(const TAudioFileList& files, const TRecordChoice& choice, QStringList& holding) {
  std::vector<int> indices;
  for (std::size_t i : ChosenIndices(files, choice)) {
    TID3v2Tag tag;
    bool front = false;
    if (tag.ReadFromFile(files[i]->FileName) == rc::Success) {
      for (const TID3v2Frame* frame : tag.GetAllPictureFrames()) {
        QByteArray mime, bytes;
        quint8 type = 0;
        QString description;
        frame->GetPicture(mime, type, bytes, description);
        if (type == kFrontCoverType) {
          front = true;
          break;
        }
      }
    }
    if (front) {
      holding.append(files[i]->FileName);
    } else {
      indices.push_back(static_cast<int>(i));
    }
  }
  return indices;
}

int DryRunStrip(const TFolderState& state, const TRecordChoice& choice, bool json) {
  const QString folder = DisplayFileName(state.CurrentFolder());
  std::vector<TFilePlan> plans;
  for (std::size_t i : ChosenIndices(state.AudioFiles(), choice)) {
    const TAudioFile& record = *state.AudioFiles()[i];
    TFilePlan plan{record.FileName, QStringLiteral("keep"), {}};
    TID3v2Tag tag;
    const TResultCode read = tag.ReadFromFile(record.FileName);
    if (read == rc::NoTag) {
      plan.Reason = QStringLiteral("no ID3v2 tag");
    } else if (read != rc::Success) {
      plan.Action = QStringLiteral("fail");
      plan.Reason = DescribeResultCode(read);
    } else {
      plan.Pictures = static_cast<int>(tag.GetAllPictureFrames().size());
      if (plan.Pictures > 0) {
        plan.Action = QStringLiteral("remove");
      } else {
        plan.Reason = QStringLiteral("no pictures");
      }
    }
    plans.push_back(plan);
  }
  if (json) {
    TJsonWriter w;
    w.BeginObject();
    w.FieldString(u"folder", folder);
    w.FieldBool(u"dryRun", true);
    WriteFilesJson(plans, w);
    w.EndObject();
    WriteOut(w.Data() + '\n');
  } else {
    QString out = QStringLiteral("folder\t") + Field(folder) + u'\n';
    WriteFilesText(plans, out);
    WriteOut(out.toUtf8());
  }
  return Status(plans);
}

}  // namespace jz::cli
