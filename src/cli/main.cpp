#include "cli/command.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <map>
#include <string>

namespace jz::cli {
namespace {

std::map<std::string, TCommandFactory>& Registry() {
  static std::map<std::string, TCommandFactory> registry;
  return registry;
}

void PrintUsage() {
  std::fprintf(stderr, "usage: jacketizer-cli COMMAND [ARGS]\ncommands:\n");
  for (const auto& [name, factory] : Registry()) {
    std::fprintf(stderr, "  %s\n", factory()->Synopsis());
  }
}

}  // namespace

void RegisterCommand(const char* name, TCommandFactory factory) {
  Registry()[name] = std::move(factory);
}

}  // namespace jz::cli

int main(int argc, char** argv) {
  // A core application only for Qt's path and text handling; no event loop.
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
    jz::cli::PrintUsage();
    return args.isEmpty() ? jz::cli::kExitUsage : jz::cli::kExitOk;
  }
  const std::string name = args.takeFirst().toStdString();
  auto it = jz::cli::Registry().find(name);
  if (it == jz::cli::Registry().end()) {
    std::fprintf(stderr, "jacketizer-cli: unknown command '%s'\n", name.c_str());
    jz::cli::PrintUsage();
    return jz::cli::kExitUsage;
  }
  return it->second()->Run(args);
}
