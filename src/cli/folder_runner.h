#pragma once

// Runs a folder command over many folders: the folders named on the command
// line, or with -r every folder at or below them that holds MP3 files (each
// an album of its own), on a pool of worker threads. Each folder's job stays
// sequential and captures its output; the output is written in folder order
// whatever the order in which the folders finish.

#include "cli/option_parser.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace jz::cli {

struct TFolderRunOptions {
  bool Recursive = false;
  int Jobs = 1;
  bool Quiet = false;
  bool Verbose = false;
};

// "-r/--recursive", "-j/--jobs N", "-q/--quiet" and "-v/--verbose".
std::vector<TOption> FolderRunOptions();
// A folder command's own options followed by FolderRunOptions.
std::vector<TOption> WithFolderRunOptions(std::vector<TOption> options);

// Reads the options; the number of jobs defaults to four per core that this
// process may run on (sched_getaffinity), at least 16 and at most 64.
// False with an error for a number of jobs that is not a whole number >= 1.
bool ReadFolderRunOptions(const TParsedArgs& parsed, TFolderRunOptions& out, QString& error);

// The folders to work on, absolute and clean, each once, in a stable order.
// Without recursion each argument as given; with it every folder at or below
// each argument (the argument itself included) that holds an entry named
// "*.mp3", in name order at every level (case-insensitive, then by bytes),
// a folder before its sub-folders, symbolic links to folders not followed.
// An argument that is not a folder gets "not a folder: <arg>" on stderr and
// is counted in Missing.
struct TAlbumFolders {
  QStringList Folders;
  std::vector<int> Mp3Entries;  // per folder: its "*.mp3" entries, for the progress display
  int Missing = 0;
};
TAlbumFolders CollectAlbumFolders(const char* command, const QStringList& args, bool recursive);

// What a run says about itself on stderr besides the folders' own output.
struct TRunFeedback {
  // A one-line progress display (folders and files done of the total, files
  // per second, the folder begun last), redrawn in place; only on a terminal.
  bool Progress = false;
  // After each folder's output: "<folder>: N files: ..." .
  bool Verbose = false;
  // At the end: "N folders, M files: ..." .
  bool Summary = false;
  // The command changes files: the lines count changed, unchanged, failed
  // and skipped files.
  bool Outcomes = false;
};

// Calls work(folder) for each folder, on up to jobs threads at once, each
// call with its output captured; writes every folder's captured stdout and
// stderr as soon as it and all folders before it are done. Returns the
// highest exit status that work returned (0 for no folders).
int RunFolders(const char* command, const TAlbumFolders& albums, int jobs, const TRunFeedback& feedback,
               const std::function<int(const QString& folder)>& work);

// True when a path names a folder (following links), by its bytes.
bool IsFolder(const QString& path);

}  // namespace jz::cli
