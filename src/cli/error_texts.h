#pragma once

#include "base/core_error.h"

#include <QString>

namespace jz {
struct TFileFailure;
struct TFileJobReport;
}  // namespace jz

namespace jz::cli {

// The CLI's English for an error kind of core, with its arguments. Kinds that
// the program words in German everywhere ("Keine Cover-URL gefunden.") keep
// that text. A decoder's kind without a file is its short detail ("not a PNG
// file"); with one, a sentence naming the file.
QString EnglishError(const TCoreError& error);

// Why a file of the embed or remove command failed: the reason core named,
// else the code's short text, followed by how the write itself failed.
QString FailureReason(const TFileFailure& failure);

// One line "<path>: <reason>" per file that failed, in list order (bytes of
// a name that are not UTF-8 shown as U+FFFD); empty when none failed.
QString DescribeFailures(const TFileJobReport& report);

// Whether the CLI shows the kind in the program's own German words.
bool IsVerbatimGermanKind(TErrorKind kind);

}  // namespace jz::cli
