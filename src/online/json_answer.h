#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QJsonObject>

namespace jz {

// Nesting deeper than this is refused before the answer is parsed.
inline constexpr int kMaxJsonDepth = 32;
// The most entries of a result list that are looked at.
inline constexpr int kMaxJsonResults = 200;

// The answer's top-level object. Refused: nesting deeper than maxDepth
// (counted without parsing), invalid JSON, or a top level that is no object.
TCoreResult<QJsonObject> ParseJsonAnswer(const QByteArray& answer, int maxDepth = kMaxJsonDepth);

}  // namespace jz
