/*
 * Runs a program to its end with nothing on standard input and collects exit code and output; the
 * shorter overload passes on the test's own environment.
 */
#include "support/cli_run.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace jz::test {

TCliRun RunCli(const QString& program, const QStringList& args) {
  return RunCli(program, args, QProcessEnvironment::systemEnvironment());
}

TCliRun RunCli(const QString& program, const QStringList& args, const QProcessEnvironment& environment) {
  QProcess p;
  p.setProcessEnvironment(environment);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(30000)) << args.join(' ').toStdString();
  TCliRun run;
  // A crash has no exit code of its own, so it becomes -1.
  run.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.Out = p.readAllStandardOutput();
  run.Err = QString::fromUtf8(p.readAllStandardError());
  return run;
}

}  // namespace jz::test
