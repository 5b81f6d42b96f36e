#pragma once

// "--dry-run" of embed and strip: what the command would do to each chosen
// file of one folder, found by reading the files' tags only; nothing is
// written. Text: tab-separated lines ("folder", "cover", "picture", then one
// line per file: action and path, a reason where there is one); JSON: one
// document per folder (docs/cli.md).

#include "folder/file_job.h"
#include "folder/folder_state.h"

#include <QString>

namespace jz::cli {

struct TCoverChoice {
  QString Path;
  QString Reason;  // why this picture: given, or what its name says
};

// The exit status: 1 when the cover cannot be used or some file would fail.
// ifMissing: files that hold a front cover are kept as they are. The cover
// is decoded only when a file would get it or its size is not known
// otherwise (cache: the prepared covers of earlier runs, may be null), as
// the command itself decodes it.
int DryRunEmbed(const TFolderState& state, const TCoverChoice& cover, int coverSizeIndex, const QString& sizeName,
                const TRecordChoice& choice, bool ifMissing, bool json, const TCoverCache* cache = nullptr);

// "--if-missing": the chosen records whose files hold no front cover yet
// (a file whose tag cannot be read stays chosen, so that its failure is
// reported); the paths of the others are appended to holding.
TRecordChoice WithoutFrontCover(const TAudioFileList& files, const TRecordChoice& choice, QStringList& holding);
int DryRunStrip(const TFolderState& state, const TRecordChoice& choice, bool json);

}  // namespace jz::cli
