#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace jz::cli {

// A small streaming JSON writer that keeps keys in the order they are
// written. Output is UTF-8, indented by two blanks per level. Strings escape
// '"', '\\' and the control characters U+0000-U+001F and U+007F-U+009F as
// \u00XX; an unpaired surrogate is written as U+FFFD.
//
//   TJsonWriter w;
//   w.BeginObject();
//   w.Key("file"); w.String(path);
//   w.Key("frames"); w.BeginArray(); ... w.EndArray();
//   w.EndObject();
//   fwrite(w.Data() ...);
//
// In JSON Lines mode (SetJsonLines, for runs over several folders) every
// writer made afterwards writes compactly, without line breaks, so that each
// document is one line.
class TJsonWriter {
 public:
  TJsonWriter();
  static void SetJsonLines(bool on);
  static bool JsonLines();

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next value inside an object.
  void Key(QStringView key);
  void String(QStringView text);
  void Int(qint64 value);
  void UInt(quint64 value);
  void Bool(bool value);
  void Null();

  // Key and value in one call.
  void FieldString(QStringView key, QStringView text) { Key(key); String(text); }
  void FieldBool(QStringView key, bool value) { Key(key); Bool(value); }
  void FieldInt(QStringView key, qint64 value) { Key(key); Int(value); }
  void FieldUInt(QStringView key, quint64 value) { Key(key); UInt(value); }
  void FieldNull(QStringView key) { Key(key); Null(); }

  // The text written so far.
  const QByteArray& Data() const { return out_; }

  // A JSON string literal (with its quotes) for text.
  static QByteArray Quote(QStringView text);

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void NewLine();

  struct TLevel {
    bool first = true;
  };
  QByteArray out_;
  std::vector<TLevel> levels_;
  bool afterKey_ = false;
  bool compact_ = false;
};

}  // namespace jz::cli
