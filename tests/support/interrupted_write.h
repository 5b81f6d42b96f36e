#pragma once

// Includes the tag library: for test programs that link it.

#include "support/failing_pwrite.h"
#include "tags/id3v2_tag.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

namespace jz::test {

// Makes an interrupted job out of the tagged file at path: with a second hard
// link at link, the tag is written in place under the journal with the given
// title while every pwrite fails, the write and its roll-back alike, so the
// job ends with its journal on the disk and the file old. *problem gets the
// tag's account of the failed write. A step that goes otherwise fails the
// test (call it inside ASSERT_NO_FATAL_FAILURE).
inline void LeaveInterruptedWrite(const QString& path, const QString& link, const QString& title,
                                  TCoreError* problem = nullptr) {
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
  TID3v2Tag tag;
  ASSERT_EQ(tag.ReadFromFile(path), rc::Success);
  tag.SetTitle(title);
  const TResultCode code = WithPwriteFailing([&] { return tag.WriteToFile(path); });
  ASSERT_EQ(code, rc::WriteError);
  if (problem != nullptr) *problem = tag.WriteProblem();
}

}  // namespace jz::test
