#pragma once

#include "covers/picture.h"

namespace jz {

// Resamples the whole picture to width x height (both > 0) by area
// averaging: every output pixel is the area-weighted mean of the source
// pixels it covers, rounded to the nearest value. Exact integer arithmetic,
// separable (rows first, then columns). An empty or inconsistent source, or
// a non-positive target size, gives an empty picture.
TPicture ResampleArea(const TPicture& source, int width, int height);

}  // namespace jz
