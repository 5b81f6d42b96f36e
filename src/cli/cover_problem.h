#pragma once

#include <QString>

namespace jz::cli {

// Why a cover file cannot be used, in the CLI's own English words (the core's
// texts are the window's German): no such file, not a regular file, cannot be
// read, not a picture file name, not a JPEG, PNG or BMP picture, or the
// decoder's own reason. Called only after the core refused the cover.
QString DescribeCoverProblem(const QString& path);
// "cannot use the cover <path>: <DescribeCoverProblem>".
QString CannotUseCoverText(const QString& path);

}  // namespace jz::cli
