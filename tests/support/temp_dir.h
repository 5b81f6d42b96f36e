/*
 * Gives a test a folder of its own, which QTemporaryDir removes when the object goes away.
 * Failures in set-up and writing are non-fatal, so the test runs on.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace jz::test {

// A scoped temporary folder with small file helpers.
class TTempDir {
 public:
  TTempDir() { EXPECT_TRUE(dir_.isValid()); }
  QString Path() const { return dir_.path(); }
  QString File(const QString& name) const { return dir_.filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes) const {
    const QString path = File(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    // A missing file and an empty one look the same to the caller.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }
  // System makes dangling links and FIFOs show up too.
  QStringList Entries() const { return QDir(Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }

 private:
  QTemporaryDir dir_;
};

}  // namespace jz::test
