#pragma once

#include "tags/result_codes.h"

#include <QString>

#include <optional>

namespace jz {

struct TFileJobReport;

// The window's German for what core reports. Core names the outcome of a
// file by its result code; other failures still come as core's own short
// texts, of which the known English ones are put into German here.

// The German reason for a result code, or nothing for a code without one.
std::optional<QString> GermanResultText(TResultCode code);

// The German reason for a result code; a general text with the number for a
// code without one.
QString ResultCodeText(TResultCode code);

// A message from core in German: the known English messages (playlist
// writing, HTTP, picture decoding) are translated with their arguments kept;
// any other text is returned as it is.
QString GermanCoreMessage(const QString& text);

// The warning at the end of the embed or remove command: one short sentence
// ("N Dateien konnten nicht geändert werden.", and for a stopped job the
// files not reached) and one line per file with its name and reason.
struct TJobWarning {
  QString Text;
  QString Details;
};
std::optional<TJobWarning> JobWarning(const TFileJobReport& report);

}  // namespace jz
