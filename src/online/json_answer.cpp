#include "online/json_answer.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace jz {
namespace {

// The deepest nesting of arrays and objects, strings skipped.
int NestingDepth(const QByteArray& text, int stopAbove) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > stopAbove) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

TCoreResult<QJsonObject> ParseJsonAnswer(const QByteArray& answer, int maxDepth) {
  using TOut = TCoreResult<QJsonObject>;
  if (NestingDepth(answer, maxDepth) > maxDepth) {
    return TOut::Failure(TCoreError(TErrorKind::AnswerTooDeep).WithNumber(maxDepth));
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
  if (error.error != QJsonParseError::NoError) {
    return TOut::Failure(TCoreError(TErrorKind::AnswerNotJson).WithSystem(error.errorString()).WithNumber(error.offset));
  }
  if (!document.isObject()) return TOut::Failure(TCoreError(TErrorKind::AnswerNotObject));
  return document.object();
}

}  // namespace jz
