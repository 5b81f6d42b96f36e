/*
 * Turns a subcommand's arguments into positionals, flags and values in one left-to-right pass over
 * a declared option list. ParseOptions looks up the declaration for each long or short spelling,
 * then passes flags to StoreFlag and values to Store, which checks them. Flags and ordinary values
 * are filed under the long name, so both spellings lead to the same entry. The first error ends
 * the pass and leaves in out what was parsed before it. OptionsHelp formats the same list as text.
 */
#include "cli/option_parser.h"

namespace jz::cli {
namespace {

// The match is exact and case-sensitive. The result points into the caller's vector, so it is
// valid only while that vector is unchanged.
const TOption* FindLong(const std::vector<TOption>& options, const QString& name) {
  for (const TOption& option : options)
    if (option.Long == name) return &option;
  return nullptr;
}

// Options without a short form hold 0 and are skipped, so a NUL character in an argument cannot
// select one.
const TOption* FindShort(const std::vector<TOption>& options, QChar c) {
  for (const TOption& option : options)
    if (option.Short != 0 && QChar(option.Short) == c) return &option;
  return nullptr;
}

QString Spelled(const TOption& option, bool asShort) {
  return asShort ? QStringLiteral("-") + QChar(option.Short) : QStringLiteral("--") + option.Long;
}

// Stores one value; false with an error for an unknown value or a repetition.
bool Store(const TOption& option, bool asShort, const QString& value, TParsedArgs& out, QString& error) {
  if (option.Names) {
    if (value.isEmpty()) {
      error = QStringLiteral("%1 needs a %2").arg(Spelled(option, asShort), option.ValueName);
      return false;
    }
    // The list is created with the first name, so an unset Names tells the command that the option
    // was not given.
    if (!out.Names) out.Names = QStringList();
    out.Names->append(value);
    return true;
  }
  if (!option.Choices.isEmpty() && !option.Choices.contains(value)) {
    error = QStringLiteral("invalid value '%1' for %2 (one of: %3)")
                .arg(value, Spelled(option, asShort), option.Choices.join(QStringLiteral(", ")));
    return false;
  }
  // The key is the long name, so "-j 4 --jobs=2" counts as a repetition too.
  if (out.Values.contains(option.Long)) {
    error = QStringLiteral("%1 is given twice").arg(Spelled(option, asShort));
    return false;
  }
  out.Values.insert(option.Long, value);
  return true;
}

void StoreFlag(const TOption& option, TParsedArgs& out) {
  if (!out.Flags.contains(option.Long)) out.Flags.append(option.Long);
}

}  // namespace

bool ParseOptions(const std::vector<TOption>& options, const QStringList& args, TParsedArgs& out, QString& error) {
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (optionsEnded || arg == u"-" || !arg.startsWith(u'-')) {
      out.Positionals.append(arg);
      continue;
    }
    if (arg == u"--") {
      optionsEnded = true;
      continue;
    }
    // Help only sets a flag: parsing goes on, and a later bad argument still makes the call fail.
    if (arg == u"-h" || arg == u"--help") {
      out.Help = true;
      continue;
    }
    if (arg.startsWith(u"--")) {
      const qsizetype equals = arg.indexOf(u'=');
      // A length of -1 takes the rest of the text. For "--size=300" equals is 6, so mid(2, 4)
      // gives "size".
      const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
      const TOption* option = FindLong(options, name);
      if (option == nullptr) {
        error = QStringLiteral("unknown option '--%1'").arg(name);
        return false;
      }
      if (option->ValueName.isEmpty()) {
        if (equals >= 0) {
          error = QStringLiteral("--%1 takes no value").arg(name);
          return false;
        }
        StoreFlag(*option, out);
        continue;
      }
      if (equals >= 0) {
        if (!Store(*option, false, arg.mid(equals + 1), out, error)) return false;
        continue;
      }
      if (option->Names) {
        qsizetype names = 0;
        // Names are taken greedily: a folder written right after "--only a.mp3" would count as a
        // name, so another option or "--" has to stand between them.
        while (i + 1 < args.size() && !args[i + 1].startsWith(u'-')) {
          if (!Store(*option, false, args[++i], out, error)) return false;
          ++names;
        }
        if (names == 0) {
          error = QStringLiteral("--%1 needs at least one %2").arg(name, option->ValueName);
          return false;
        }
        continue;
      }
      if (i + 1 >= args.size()) {
        error = QStringLiteral("--%1 needs a value (%2)").arg(name, option->ValueName);
        return false;
      }
      // The next argument is the value even when it starts with a dash.
      if (!Store(*option, false, args[++i], out, error)) return false;
      continue;
    }
    // Short options, possibly bundled: "-rq", "-j4", "-j 4".
    for (qsizetype k = 1; k < arg.size(); ++k) {
      const QChar c = arg[k];
      if (c == u'h') {
        out.Help = true;
        continue;
      }
      const TOption* option = FindShort(options, c);
      if (option == nullptr) {
        error = QStringLiteral("unknown option '-%1'").arg(c);
        return false;
      }
      if (option->ValueName.isEmpty()) {
        StoreFlag(*option, out);
        continue;
      }
      // The rest of the bundle is the value: in "-rj4", r is stored as a flag and j takes "4". If
      // nothing follows the letter, the next argument is used.
      QString value = arg.mid(k + 1);
      if (value.isEmpty()) {
        if (i + 1 >= args.size()) {
          error = QStringLiteral("-%1 needs a value (%2)").arg(c).arg(option->ValueName);
          return false;
        }
        value = args[++i];
      }
      if (!Store(*option, true, value, out, error)) return false;
      break;
    }
  }
  return true;
}

QString OptionsHelp(const std::vector<TOption>& options) {
  QStringList left;
  for (const TOption& option : options) {
    QString text = option.Short != 0 ? QStringLiteral("-%1, ").arg(QChar(option.Short)) : QStringLiteral("    ");
    text += QStringLiteral("--") + option.Long;
    if (!option.ValueName.isEmpty())
      text += u' ' + option.ValueName + (option.Names ? QStringLiteral("...") : QString());
    left.append(text);
  }
  left.append(QStringLiteral("-h, --help"));
  qsizetype width = 0;
  for (const QString& text : left) width = qMax(width, text.size());
  QString out = QStringLiteral("Options:\n");
  // The extra round prints the built-in help entry, which is the last one in left and has no
  // TOption.
  for (std::size_t i = 0; i < options.size() + 1; ++i) {
    const QString help = i < options.size() ? options[i].Help : QStringLiteral("show this help and exit");
    out += QStringLiteral("  ") + left[static_cast<qsizetype>(i)].leftJustified(width + 2) + help + u'\n';
  }
  return out;
}

}  // namespace jz::cli
