#pragma once

// Runs jacketizer-cli as a black box for the CLI tests.
//
//   const auto run = jz::test::RunCli(JZ_CLI_PATH, {"list", "--json", folder});
//   EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();

#include <QByteArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace jz::test {

struct TCliRun {
  int Exit = -1;
  QByteArray Out;
  QString Err;
  QJsonDocument Json() const { return QJsonDocument::fromJson(Out); }
};

// Standard input is the null device; fails the test when the program does
// not end within 30 seconds. Without an environment the program inherits the
// test's own.
TCliRun RunCli(const QString& program, const QStringList& args);
TCliRun RunCli(const QString& program, const QStringList& args, const QProcessEnvironment& environment);

}  // namespace jz::test
