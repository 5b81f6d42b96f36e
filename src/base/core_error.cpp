/*
 * Fills in a system failure's code and text, and joins whichever arguments of an error are set
 * into one line for logs.
 */
#include "base/core_error.h"

#include <QStringList>

#include <cstring>

namespace jz {

TCoreError& TCoreError::WithErrno(int error) {
  SystemError = error;
  System = QString::fromLocal8Bit(std::strerror(error));
  return *this;
}

std::string TCoreError::DebugString() const {
  QStringList parts{QStringLiteral("kind %1").arg(static_cast<int>(Kind))};
  if (!Path.isEmpty()) parts << QStringLiteral("path \"%1\"").arg(Path);
  if (!System.isEmpty()) parts << QStringLiteral("system \"%1\"").arg(System);
  if (!Format.isEmpty()) parts << QStringLiteral("format %1").arg(Format);
  if (!Source.isEmpty()) parts << QStringLiteral("source %1").arg(Source);
  // One non-zero number prints all four, so each keeps its place: Number2 = 5 alone gives "numbers
  // 0 5 0 0".
  if (Number || Number2 || Number3 || Number4)
    parts << QStringLiteral("numbers %1 %2 %3 %4").arg(Number).arg(Number2).arg(Number3).arg(Number4);
  if (SystemError) parts << QStringLiteral("errno %1").arg(SystemError);
  return parts.join(QStringLiteral(", ")).toStdString();
}

}  // namespace jz
