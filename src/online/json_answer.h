#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>

#include <vector>

namespace jz {

// Nesting deeper than this is refused before the answer is parsed.
inline constexpr int kMaxJsonDepth = 32;
// The most entries of a result list that are looked at.
inline constexpr int kMaxJsonResults = 200;

// The answer's top-level object. Refused: nesting deeper than maxDepth
// (counted without parsing), invalid JSON, or a top level that is no object.
TCoreResult<QJsonObject> ParseJsonAnswer(const QByteArray& answer, int maxDepth = kMaxJsonDepth);

// The first kMaxJsonResults entries of the answer's result list, the array
// that key names in its top-level object, each as an object (an entry that
// is no object as an empty one). Refused as ParseJsonAnswer refuses.
TCoreResult<std::vector<QJsonObject>> ParseJsonAnswerList(const QByteArray& answer, QLatin1String key);

}  // namespace jz
