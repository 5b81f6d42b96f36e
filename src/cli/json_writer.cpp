/*
 * Builds JSON text in one growing byte buffer. Keys, values and opening brackets first pass
 * through BeforeValue, which adds the comma and line break that the stack of open levels calls
 * for, or nothing right after a key. Callers must pair each begin with its end and, inside an
 * object, write a key before each value. The compact mode is a flag shared by the whole process.
 */
#include "cli/json_writer.h"

#include <atomic>

namespace jz::cli {
namespace {

std::atomic<bool> gJsonLines{false};

// Picks one to four bytes by the size of c: U+00E9 takes the second branch and becomes C3 A9.
void AppendUtf8(QByteArray& out, char32_t c) {
  if (c < 0x80) {
    out.append(char(c));
  } else if (c < 0x800) {
    out.append(char(0xC0 | (c >> 6)));
    out.append(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.append(char(0xE0 | (c >> 12)));
    out.append(char(0x80 | ((c >> 6) & 0x3F)));
    out.append(char(0x80 | (c & 0x3F)));
  } else {
    out.append(char(0xF0 | (c >> 18)));
    out.append(char(0x80 | ((c >> 12) & 0x3F)));
    out.append(char(0x80 | ((c >> 6) & 0x3F)));
    out.append(char(0x80 | (c & 0x3F)));
  }
}

}  // namespace

QByteArray TJsonWriter::Quote(QStringView text) {
  static const char kHex[] = "0123456789abcdef";
  QByteArray out;
  out.reserve(text.size() + 2);
  out.append('"');
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c)) {
      // A pair is joined into one code point, D83D DE00 into U+1F600, and the extra step of i
      // keeps its second half from being read again as unpaired.
      if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (QChar::isLowSurrogate(c)) {
      c = 0xFFFD;
    }
    if (c == '"') {
      out.append("\\\"");
    } else if (c == '\\') {
      out.append("\\\\");
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out.append("\\u00");
      out.append(kHex[(c >> 4) & 0xF]);
      out.append(kHex[c & 0xF]);
    } else {
      AppendUtf8(out, c);
    }
  }
  out.append('"');
  return out;
}

// The mode is copied here, so a later SetJsonLines does not change the layout of a document
// already begun.
TJsonWriter::TJsonWriter() : compact_(gJsonLines.load()) {}

void TJsonWriter::SetJsonLines(bool on) { gJsonLines.store(on); }

bool TJsonWriter::JsonLines() { return gJsonLines.load(); }

void TJsonWriter::NewLine() {
  if (compact_) return;
  out_.append('\n');
  out_.append(QByteArray(2 * qsizetype(levels_.size()), ' '));
}

void TJsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (!levels_.back().first) out_.append(',');
  levels_.back().first = false;
  NewLine();
}

void TJsonWriter::Open(char bracket) {
  BeforeValue();
  out_.append(bracket);
  levels_.push_back({});
}

void TJsonWriter::Close(char bracket) {
  if (levels_.empty()) return;
  const bool empty = levels_.back().first;
  // Popped before the line break, so that the bracket is indented like the line that opened it; an
  // empty container closes on the same line, as in [].
  levels_.pop_back();
  if (!empty) NewLine();
  out_.append(bracket);
}

void TJsonWriter::BeginObject() { Open('{'); }
void TJsonWriter::EndObject() { Close('}'); }
void TJsonWriter::BeginArray() { Open('['); }
void TJsonWriter::EndArray() { Close(']'); }

void TJsonWriter::Key(QStringView key) {
  BeforeValue();
  out_.append(Quote(key));
  out_.append(compact_ ? ":" : ": ");
  afterKey_ = true;
}

void TJsonWriter::String(QStringView text) {
  BeforeValue();
  out_.append(Quote(text));
}

void TJsonWriter::Int(qint64 value) {
  BeforeValue();
  out_.append(QByteArray::number(value));
}

void TJsonWriter::UInt(quint64 value) {
  BeforeValue();
  out_.append(QByteArray::number(value));
}

void TJsonWriter::Bool(bool value) {
  BeforeValue();
  out_.append(value ? "true" : "false");
}

void TJsonWriter::Null() {
  BeforeValue();
  out_.append("null");
}

}  // namespace jz::cli
