#pragma once

#include <QString>
#include <QStringList>

namespace jz {

// ISO 639-2 language codes (bibliographic and terminology codes both appear,
// such as ger and deu) and, at the same positions, their English names.
// Built once on first use; lookups ignore letter case. Nothing in the program
// consults it; it is there for callers that offer a language choice.
struct TLanguageList {
  QStringList Codes;  // lower case, three letters
  QStringList Names;

  int IndexOfCode(const QString& code) const;
  int IndexOfName(const QString& name) const;
};

const TLanguageList& LanguageList();

}  // namespace jz
