#pragma once

// One declarative option parser for the subcommands: each command lists its
// options once, and the same list parses the arguments and writes the
// "Options:" part of the command's help.
//
//   const std::vector<TOption> options{
//       {"json", 0, {}, "print JSON"},
//       {"size", 0, "SIZE", "the cover size", {"original", "300"}},
//       {"jobs", 'j', "N", "folders worked on at once"}};
//   TParsedArgs parsed;
//   QString error;
//   if (!ParseOptions(options, args, parsed, error)) ...
//
// Accepted shapes: "--name", "--name value", "--name=value", "-x", "-x value",
// "-xvalue", bundled flags ("-rq"), "-h"/"--help" everywhere, and "--", which
// ends the options: every later argument is a positional. A "names" option
// ("--only NAME...") takes the arguments up to the next one that starts with
// "-", or exactly one with "--only=NAME".

#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace jz::cli {

struct TOption {
  QString Long;              // without the dashes
  char Short = 0;            // 0: no short form
  QString ValueName;         // empty: a flag without a value
  QString Help;              // one line for the help text
  QStringList Choices = {};  // the values allowed, empty: any
  bool Names = false;        // takes one or more names, may be repeated
};

struct TParsedArgs {
  QStringList Positionals;
  QStringList Flags;                 // long names of the flags given
  QMap<QString, QString> Values;     // by long name
  std::optional<QStringList> Names;  // of the names option, when given
  bool Help = false;

  bool Has(const QString& longName) const { return Flags.contains(longName) || Values.contains(longName); }
  QString Value(const QString& longName, const QString& fallback = {}) const {
    return Values.value(longName, fallback);
  }
};

// False with an error naming the argument: an unknown option, a missing or
// unknown value, a value option given twice, a flag given a value.
bool ParseOptions(const std::vector<TOption>& options, const QStringList& args, TParsedArgs& out, QString& error);

// The "Options:" block of a help text, one option a line, "-h, --help" last.
QString OptionsHelp(const std::vector<TOption>& options);

}  // namespace jz::cli
