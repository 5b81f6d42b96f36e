/*
 * Keeps fixed tables of code pages grouped by script and hands them out as read-only spans. The
 * spans point into arrays that last as long as the program, so callers own nothing. Index restarts
 * at 0 in each group and must match the entry's place in its array.
 */
#include "tags/code_page.h"

#include <array>

namespace jz {
namespace {

// The entries carry the descriptions the library has always shown.
// "IBM PC Greek" is DOS code page 737.
const std::array<TCodePage, 2> kGreek = {{{"MS Windows Greek", 1253, 0}, {"IBM PC Greek", 737, 1}}};
// QString members make these arrays run-time initialised, so static initialisers in other source
// files must not rely on them.
const std::array<TCodePage, 3> kCyrillic = {
    {{"MS Windows Cyrillic", 1251, 0}, {"IBM PC Cyrillic", 855, 1}, {"ISO 8859-5 Latin/Cyrillic", 28595, 2}}};
const std::array<TCodePage, 3> kHebrew = {
    {{"MS Windows Hebrew", 1255, 0}, {"Hebrew (DOS)", 862, 1}, {"ISO 8859-8 Latin/Hebrew", 28598, 2}}};
const std::array<TCodePage, 3> kArabic = {
    {{"MS Windows Arabisch", 1256, 0}, {"Arabisch (DOS)", 720, 1}, {"ISO 8859-6 Latin/Arabisch", 28596, 2}}};
const std::array<TCodePage, 1> kThai = {{{"MS Windows Thai", 874, 0}}};
const std::array<TCodePage, 2> kChinese = {
    {{"Traditional Chinese (Big5)", 950, 0}, {"Simplified Chinese GBK", 936, 1}}};
const std::array<TCodePage, 1> kKorean = {{{"MS Korean", 949, 0}}};
const std::array<TCodePage, 1> kJapanese = {{{"Japanese Shift-JIS", 932, 0}}};

}  // namespace

const TCodePage& DefaultCodePage() {
  // Built on the first call, so this entry is usable even during static initialisation.
  static const TCodePage entry{"System default", 0, 0};
  return entry;
}

std::span<const TCodePage> GreekCodePages() { return kGreek; }
std::span<const TCodePage> CyrillicCodePages() { return kCyrillic; }
std::span<const TCodePage> HebrewCodePages() { return kHebrew; }
std::span<const TCodePage> ArabicCodePages() { return kArabic; }
std::span<const TCodePage> ThaiCodePages() { return kThai; }
std::span<const TCodePage> ChineseCodePages() { return kChinese; }
std::span<const TCodePage> KoreanCodePages() { return kKorean; }
std::span<const TCodePage> JapaneseCodePages() { return kJapanese; }

}  // namespace jz
