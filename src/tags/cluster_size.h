#pragma once

#include <QString>

namespace jz {

// The allocation unit of the file system that holds a path, in bytes.
using TClusterSizeFunction = qint64 (*)(const QString& path);

// statvfs f_frsize of the path's file system (or of its folder when the path
// does not exist yet) when it is a power of two from 512 to 65536, else 2048.
qint64 SystemClusterSize(const QString& path);

// The cluster size that tag writing rounds its padding to: the installed
// function, SystemClusterSize by default.
qint64 ClusterSize(const QString& path);

// Installs a replacement (tests) and returns the previous function; nullptr
// restores SystemClusterSize.
TClusterSizeFunction SetClusterSizeFunction(TClusterSizeFunction function);

}  // namespace jz
