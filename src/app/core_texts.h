#pragma once

#include "base/core_error.h"
#include "tags/result_codes.h"

#include <QString>

#include <optional>

namespace jz {

class TSafeFile;
struct TFileJobReport;

// The window's German for what core reports: a file's outcome by its result
// code, every other failure by its error kind and arguments. Only the
// picture libraries' own messages, which come in English from outside, are
// put into German by pattern.

// The German reason for a result code, or nothing for a code without one.
std::optional<QString> GermanResultText(TResultCode code);

// The German reason for a result code; a general text with the number for a
// code without one.
QString ResultCodeText(TResultCode code);

// The system's reason for a failed file operation: German for the errors a
// user meets (errno), else the system's own text, framed as a system error
// when the system named a number.
QString GermanSystemError(int error, const QString& systemText);

// Why a TSafeFile failed: the system's reason in German and the failed stage.
QString GermanSafeFileFailure(const TSafeFile& file);

// The German for an error kind of core with its arguments; empty only for a
// value that is no kind. A source's request names the source first.
QString GermanError(const TCoreError& error);

// The warning at the end of the embed or remove command: one short sentence
// ("N Dateien konnten nicht geändert werden.", and for a stopped job the
// files not reached) and one line per file with its name and reason.
struct TJobWarning {
  QString Text;
  QString Details;
};
std::optional<TJobWarning> JobWarning(const TFileJobReport& report);

}  // namespace jz
