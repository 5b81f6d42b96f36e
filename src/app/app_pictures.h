#pragma once

#include <QImage>
#include <QSize>

namespace jz {

// The program's icon, drawn in code: a record sleeve with a disc sliding
// out, on a transparent background.
QImage DrawProgramIcon(int size);

// The small picture for the web service of the online search: a red badge
// with the service's name in plain type.
QImage DrawServiceBadge(QSize size);

}  // namespace jz
