#pragma once

#include <QStringList>

namespace jz {

// The environment variable and the settings file key that replace the
// preference words of the cover choice.
inline constexpr const char* kCoverNamesEnv = "JACKETIZER_COVER_NAMES";
inline constexpr const char* kCoverNamesKey = "covers/names";

// The preference words for the cover choice, highest precedence first: from
// JACKETIZER_COVER_NAMES (comma-separated), else from "names" in the section
// [covers] of the settings file (jacketizer.ini, as for the online search),
// else the defaults ("front", "_a", "folder", "cover"). Blanks around the
// words are dropped; a setting without any word counts as none.
QStringList CoverPreferenceWordsSetting();

}  // namespace jz
