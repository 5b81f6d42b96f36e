#pragma once

// Runs jacketizer-cli on a pseudo-terminal, for what it does only when it
// talks to a person: questions, the progress display.
//
//   const auto run = jz::test::RunOnTerminal({"install"}, env, "[y/N]", "y\n");

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace jz::test {

struct TTerminalRun {
  int Exit = -1;
  QByteArray Output;  // stdout and stderr together, as the terminal shows them
};

// Starts the program with args and env on a new pseudo-terminal, reads until
// the output holds waitFor (when not empty), then writes answer (an empty
// answer: the end of the input), and reads the rest until the program ends.
// Gives up on a read that waits more than 10 seconds.
TTerminalRun RunOnTerminal(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                           const QByteArray& waitFor, const QByteArray& answer);

}  // namespace jz::test
