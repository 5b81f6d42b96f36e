#pragma once

#include <QByteArrayView>
#include <QString>

namespace jz {

// Percent-encodes every byte, unreserved ones included: "%" and two
// uppercase hexadecimal digits per byte. An empty input gives an empty text.
QString UrlEncode(QByteArrayView bytes);

}  // namespace jz
