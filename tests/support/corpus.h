#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

// The peer corpus: real files of other writers, in ../shared/corpus/taglib
// beside the source tree. A local checkout without it skips the tests that
// read it, saying so; with JZ_REQUIRE_CORPUS set (CI sets it, since CI is
// always given the corpus) a missing corpus is a failure instead.

namespace jz::test {

inline QString CorpusDir() { return QStringLiteral(JZ_CORPUS_DIR); }

inline bool HaveCorpus() { return QDir(CorpusDir()).exists(); }

// JZ_REQUIRE_CORPUS set to anything but empty or 0.
inline bool CorpusRequired() {
  const QByteArray value = qgetenv("JZ_REQUIRE_CORPUS");
  return !value.isEmpty() && value != "0";
}

}  // namespace jz::test

// Ends the test because the corpus, or a part of it, is missing: a skip that
// says why, or a failure when JZ_REQUIRE_CORPUS is set.
#define JZ_CORPUS_MISSING(what)                                                             \
  do {                                                                                      \
    if (::jz::test::CorpusRequired()) {                                                     \
      FAIL() << (what) << " (JZ_REQUIRE_CORPUS is set)";                                    \
    }                                                                                       \
    GTEST_SKIP() << (what) << ": skipped (set JZ_REQUIRE_CORPUS=1 to make this a failure)"; \
  } while (0)

// Skips (or fails, see above) when the corpus folder is missing.
#define JZ_SKIP_WITHOUT_CORPUS()                                                       \
  do {                                                                                 \
    if (!::jz::test::HaveCorpus()) {                                                   \
      JZ_CORPUS_MISSING("no peer corpus at " + ::jz::test::CorpusDir().toStdString()); \
    }                                                                                  \
  } while (0)
