/*
 * Turns the bytes of a web answer into JSON objects within fixed limits. ParseJsonAnswerList
 * builds on ParseJsonAnswer, which measures the nesting in a plain scan before Qt's parser sees
 * the text.
 */
#include "online/json_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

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
      // One level above the limit settles the answer, so the rest is not scanned.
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

TCoreResult<std::vector<QJsonObject>> ParseJsonAnswerList(const QByteArray& answer, QLatin1String key) {
  TCoreResult<QJsonObject> parsed = ParseJsonAnswer(answer);
  if (!parsed) return TCoreResult<std::vector<QJsonObject>>::Failure(parsed.Error());
  // A missing key or a value that is no array gives an empty list, which is a success and not an
  // error.
  const QJsonArray list = parsed.Value().value(key).toArray();
  const qsizetype count = std::min<qsizetype>(list.size(), kMaxJsonResults);
  std::vector<QJsonObject> out;
  out.reserve(static_cast<std::size_t>(count));
  for (qsizetype i = 0; i < count; ++i) out.push_back(list.at(i).toObject());
  return out;
}

}  // namespace jz
