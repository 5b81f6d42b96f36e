#include "cli/dry_run.h"

#include "audio/cover_embedding.h"
#include "base/file_names.h"
#include "cli/cli_output.h"
#include "cli/command.h"
#include "cli/cover_problem.h"
#include "cli/json_writer.h"
#include "covers/cover_preparation.h"
#include "tags/id3v2_frame.h"
#include "tags/id3v2_tag.h"

#include <algorithm>
#include <functional>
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

void WriteFilesText(const std::vector<TFilePlan>& plans, QString& out) {
  for (const TFilePlan& plan : plans) {
    out += plan.Action + u'\t' + LineField(plan.Path);
    if (plan.Pictures > 0) out += u'\t' + QStringLiteral("%1 picture(s)").arg(plan.Pictures);
    if (!plan.Reason.isEmpty()) out += u'\t' + LineField(plan.Reason);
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

// One plan per chosen file, in listing order, each begun with action. A file
// whose tag cannot be read fails; one without an ID3v2 tag keeps the action
// with noTag as its reason; decide settles the others by what their tag
// holds.
using TPlanDecision = std::function<void(const TAudioFile& record, const TID3v2Tag& tag, TFilePlan& plan)>;
std::vector<TFilePlan> PlanFiles(const TFolderState& state, const TRecordChoice& choice, const QString& action,
                                 const QString& noTag, const TPlanDecision& decide) {
  std::vector<TFilePlan> plans;
  for (std::size_t i : ChosenIndices(state.AudioFiles(), choice)) {
    const TAudioFile& record = *state.AudioFiles()[i];
    TFilePlan plan{record.FileName, action, {}};
    TID3v2Tag tag;
    const TResultCode read = ReadTagForWrite(record, tag);
    if (read == rc::Success) {
      decide(record, tag, plan);
    } else if (read == rc::NoTag) {
      plan.Reason = noTag;
    } else {
      plan.Action = QStringLiteral("fail");
      plan.Reason = DescribeResultCode(read);
    }
    plans.push_back(plan);
  }
  return plans;
}

// The folder's plan on stdout: the JSON document {"folder", "dryRun",
// what coverJson adds, "files"}, or the lines "folder", coverLines and one
// per file. Returns the exit status: 1 when some file would fail.
int WritePlans(const QString& folder, const std::vector<TFilePlan>& plans, bool json,
               const std::function<void(TJsonWriter&)>& coverJson = {}, const QString& coverLines = {}) {
  if (json) {
    TJsonWriter w;
    w.BeginObject();
    w.FieldString(u"folder", folder);
    w.FieldBool(u"dryRun", true);
    if (coverJson) coverJson(w);
    WriteFilesJson(plans, w);
    w.EndObject();
    WriteOutLine(w.Data());
  } else {
    QString out = QStringLiteral("folder\t") + LineField(folder) + u'\n' + coverLines;
    WriteFilesText(plans, out);
    WriteOut(out.toUtf8());
  }
  for (const TFilePlan& plan : plans)
    if (plan.Action == u"fail") return kExitFailed;
  return kExitOk;
}

// What embedding this picture would do to each chosen file, from its tag.
std::vector<TFilePlan> EmbedPlans(const TFolderState& state, const TPreparedCover& picture,
                                  const TRecordChoice& choice, bool ifMissing) {
  const auto decide = [&](const TAudioFile& record, const TID3v2Tag& tag, TFilePlan& plan) {
    for (const TID3v2Frame* frame : tag.GetAllPictureFrames()) {
      if (frame->PictureType() != kFrontCoverType) continue;
      const TPictureFields fields = frame->GetPicture();
      const bool same = fields.Mime == picture.MimeType && fields.Bytes == picture.Bytes &&
                        fields.Description == CoverDescription(record);
      plan.Action = same || ifMissing ? QStringLiteral("keep") : QStringLiteral("replace");
      if (same) {
        plan.Reason = QStringLiteral("holds this front cover already");
      } else if (ifMissing) {
        plan.Reason = QStringLiteral("holds a front cover already (--if-missing)");
      }
      break;
    }
  };
  return PlanFiles(state, choice, QStringLiteral("add"), QStringLiteral("a new tag"), decide);
}

bool WouldWrite(const std::vector<TFilePlan>& plans) {
  return std::any_of(plans.begin(), plans.end(),
                     [](const TFilePlan& plan) { return plan.Action == u"add" || plan.Action == u"replace"; });
}

}  // namespace

int DryRunEmbed(const TFolderState& state, const TCoverChoice& cover, int coverSizeIndex, const QString& sizeName,
                const TRecordChoice& choice, bool ifMissing, bool json, const TCoverCache* cache) {
  const QString folder = DisplayFileName(state.CurrentFolder());
  const auto cannotUse = [&] {
    ComplainAbout("embed", folder, CannotUseCoverText(cover.Path));
    return kExitFailed;
  };
  // The cover is decoded only where the command would decode it (for a file
  // that does not hold it yet), or to tell its size when nothing else does,
  // so that what is said here holds: a cover that cannot be used fails the
  // same way.
  TLazyCover lazy(cover.Path, coverSizeIndex, cache);
  if (!lazy.Read()) return cannotUse();
  const TPreparedCover* known = lazy.Known();
  std::vector<TFilePlan> plans;
  if (known != nullptr) plans = EmbedPlans(state, *known, choice, ifMissing);
  const TPreparedCover* picture = known;
  if (known == nullptr || known->Width == 0 || WouldWrite(plans)) {
    const TCoreResult<TPreparedCover>& prepared = lazy.Prepared();
    if (!prepared) return cannotUse();
    picture = &prepared.Value();
    if (known == nullptr || known->MimeType != picture->MimeType || known->Bytes != picture->Bytes)
      plans = EmbedPlans(state, *picture, choice, ifMissing);
  }

  const auto coverJson = [&](TJsonWriter& w) {
    w.Key(u"cover");
    w.BeginObject();
    w.FieldString(u"path", DisplayFileName(cover.Path));
    w.FieldString(u"reason", cover.Reason);
    w.FieldString(u"size", sizeName);
    w.FieldString(u"mime", QString::fromLatin1(picture->MimeType));
    w.FieldInt(u"width", picture->Width);
    w.FieldInt(u"height", picture->Height);
    w.FieldInt(u"bytes", picture->Bytes.size());
    w.EndObject();
  };
  const QString coverLines = QStringLiteral("cover\t") + LineField(cover.Path) + u'\t' + cover.Reason + u'\n' +
                             QStringLiteral("picture\t%1\t%2x%3\t%4 bytes\tsize %5\n")
                                 .arg(QString::fromLatin1(picture->MimeType))
                                 .arg(picture->Width)
                                 .arg(picture->Height)
                                 .arg(picture->Bytes.size())
                                 .arg(sizeName);
  return WritePlans(folder, plans, json, coverJson, coverLines);
}

TRecordChoice WithoutFrontCover(const TAudioFileList& files, const TRecordChoice& choice, QStringList& holding) {
  std::vector<int> indices;
  for (std::size_t i : ChosenIndices(files, choice)) {
    TID3v2Tag tag;
    bool front = false;
    if (ReadTagForWrite(*files[i], tag) == rc::Success) {
      for (const TID3v2Frame* frame : tag.GetAllPictureFrames()) {
        if (frame->PictureType() == kFrontCoverType) {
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
  const auto decide = [](const TAudioFile&, const TID3v2Tag& tag, TFilePlan& plan) {
    plan.Pictures = static_cast<int>(tag.GetAllPictureFrames().size());
    if (plan.Pictures > 0) {
      plan.Action = QStringLiteral("remove");
    } else {
      plan.Reason = QStringLiteral("no pictures");
    }
  };
  const std::vector<TFilePlan> plans =
      PlanFiles(state, choice, QStringLiteral("keep"), QStringLiteral("no ID3v2 tag"), decide);
  return WritePlans(folder, plans, json);
}

}  // namespace jz::cli
