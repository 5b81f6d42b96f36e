#pragma once

#include "audio/audio_file.h"
#include "base/file_names.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

#include <functional>

namespace jz {

// The most entries one folder listing takes.
constexpr int kMaxListedFiles = 101;

// The names of a folder's entries (every kind; not "." and ".."), read by
// their bytes from the operating system (EncodeFileName/DecodeFileName, so a
// name that is not valid UTF-8 is kept exactly) and sorted by FolderOrderLess.
// std::nullopt when the folder cannot be listed.
std::optional<QStringList> ListFolderNames(const QString& folder);

// The listing order: by name ignoring letter case, names equal that way by
// their bytes. The file system's own order (hash order on ext4) means
// nothing to a user; a file manager lists a folder by name.
bool FolderOrderLess(const QString& a, const QString& b);

// Lists the folder's entries whose names end in ".mp3" (any letter case),
// of every kind (hidden and system files, sub-folders, FIFOs and devices
// too: their records say why they could not be read), sorted by name
// (ListFolderNames), and takes the first `limit` (the window's 101; below 0,
// all of them). Each becomes a record loaded from folder + name; folder is
// used as given (it should end with the delimiter). A folder that cannot be
// listed gives an empty list.
// beforeFile, when set, runs before each record is loaded with its index, the
// number of entries taken and the path; false stops the scan there, keeping
// the records loaded so far.
// With enough entries the records are loaded on several threads (at most
// the cores this process may use, fewer while other scans are loading);
// beforeFile still runs on the calling thread, in index order, and a record
// is loaded only after its step returned true, so the outcome is the same.
// What the tag library reports while loading is passed on from the calling
// thread in the records' order.
using TScanStep = std::function<bool(int index, int total, const QString& path)>;
// The names among listed that a scan takes records of: those ending in
// ".mp3" (any letter case), the first `limit` of them (below 0: all), in
// listed order.
QStringList AudioEntryNames(const QStringList& listed, int limit);
// holdTagRegions: each record holds its tag region for a write that follows
// (TAudioFile::LoadFile).
TAudioFileList ScanAudioFiles(const QString& folder, int limit = kMaxListedFiles, const TScanStep& beforeFile = {},
                              bool holdTagRegions = false);
// The same over the folder's names as the caller listed them already
// (ListFolderNames).
TAudioFileList ScanListedAudioFiles(const QString& folder, const QStringList& listed, int limit,
                                    const TScanStep& beforeFile = {}, bool holdTagRegions = false);
// The same on at most `threads` threads (the calling one included), however
// many entries or cores there are; 1 loads every record on this thread.
TAudioFileList ScanAudioFilesOnThreads(const QString& folder, int limit, const TScanStep& beforeFile, int threads);

// The playing time as "%d:%.2d": whole minutes, then the seconds left.
QString DurationText(qint32 seconds);

}  // namespace jz
