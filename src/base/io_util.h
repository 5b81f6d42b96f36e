#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace jz {

// Reads up to n bytes, calling the device again after a short read:
// QIODevice::read returns what one readData call delivered, and a device
// (a pipe, a socket, a slow file system) may deliver less than it holds.
// Stops at the end of the data or a read error; returns the count read.
qint64 ReadFully(QIODevice& device, char* data, qint64 n);

// The same into a new array; never reserves more than the device holds.
QByteArray ReadFully(QIODevice& device, qint64 n);

}  // namespace jz
