#pragma once

// Pieces shared by the subcommands that work on a folder as the window
// lists it (list, strip, playlist, embed).

#include "folder/file_job.h"
#include "folder/folder_state.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace jz::cli {

// The arguments: one FOLDER (and more positionals where a command takes
// them), "--only NAME..." (the names up to the next "--" option; may be
// repeated), flags such as "--json", and options with one value.
struct TFolderArgs {
  QStringList positionals;
  std::optional<QStringList> only;
  QStringList flags;
  QMap<QString, QString> values;
};

// False on an unknown option, a missing value, or "--only" without a name.
bool ParseFolderArgs(const QStringList& args, const QStringList& allowedFlags, const QStringList& valueOptions,
                     bool allowOnly, TFolderArgs& out);

// The folder made absolute and clean, so that playlist entries and reported
// paths do not depend on how it was typed.
QString AbsolutePath(const QString& path);

// Loads the folder into the state; false (with a message on stderr) when it
// is not a folder.
bool LoadFolderOrComplain(const char* command, const QString& folder, TFolderState& state);

// The records that "--only" names, by their file name (as the Dateiname
// column shows it) or their full path; every record without "--only". A name
// that no record has is an error naming it.
bool ResolveOnly(const TAudioFileList& files, const std::optional<QStringList>& only, TRecordChoice& choice,
                 QString& error);

// One "<path>: <reason>" line on stderr per file that failed; with json the
// summary {"changed", "unchanged", "failed"} on stdout. Returns the exit
// status: 1 when a file failed, else 0.
int ReportJob(const TFileJobReport& report, bool json);

void WriteOut(const QByteArray& bytes);
// "jacketizer-cli <command>: <message>" on stderr.
void Complain(const char* command, const QString& message);

}  // namespace jz::cli
