#pragma once

#include <QString>

#include <span>

namespace jz {

// A code page entry that a tag object can carry as its code page setting.
struct TCodePage {
  QString Description;
  quint32 Number = 0;  // Windows code page number; 0 is the system default
  qint32 Index = 0;    // position within its group
};

// "System default", code page 0, index 0.
const TCodePage& DefaultCodePage();

// The groups of the code page table, in table order.
std::span<const TCodePage> GreekCodePages();
std::span<const TCodePage> CyrillicCodePages();
std::span<const TCodePage> HebrewCodePages();
std::span<const TCodePage> ArabicCodePages();
std::span<const TCodePage> ThaiCodePages();
std::span<const TCodePage> ChineseCodePages();
std::span<const TCodePage> KoreanCodePages();
std::span<const TCodePage> JapaneseCodePages();

}  // namespace jz
