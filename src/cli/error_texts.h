#pragma once

#include "base/core_error.h"

#include <QString>

namespace jz::cli {

// The CLI's English for an error kind of core, with its arguments. Kinds that
// the program words in German everywhere ("Keine Cover-URL gefunden.") keep
// that text. A decoder's kind without a file is its short detail ("not a PNG
// file"); with one, a sentence naming the file.
QString EnglishError(const TCoreError& error);

// Whether the CLI shows the kind in the program's own German words.
bool IsVerbatimGermanKind(TErrorKind kind);

}  // namespace jz::cli
