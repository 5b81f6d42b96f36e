#include "cli/folder_command_support.h"

#include "cli/command.h"
#include "cli/json_writer.h"

#include <QDir>
#include <QFileInfo>

namespace jz::cli {

bool ParseFolderArgs(const QStringList& args, const QStringList& allowedFlags, const QStringList& valueOptions,
                     bool allowOnly, TFolderArgs& out) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (allowOnly && arg == u"--only") {
      if (!out.only) out.only = QStringList();
      qsizetype names = 0;
      while (i + 1 < args.size() && !args[i + 1].startsWith(u"--")) {
        out.only->append(args[++i]);
        ++names;
      }
      if (names == 0) return false;
    } else if (allowedFlags.contains(arg)) {
      if (!out.flags.contains(arg)) out.flags.append(arg);
    } else if (valueOptions.contains(arg)) {
      if (i + 1 >= args.size() || out.values.contains(arg)) return false;
      out.values.insert(arg, args[++i]);
    } else if (arg.startsWith(u"--") || arg.isEmpty()) {
      return false;
    } else {
      out.positionals.append(arg);
    }
  }
  return true;
}

QString AbsolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

bool LoadFolderOrComplain(const char* command, const QString& folder, TFolderState& state) {
  if (!QFileInfo(folder).isDir()) {
    Complain(command, QStringLiteral("not a folder: ") + folder);
    return false;
  }
  state.LoadFolder(AbsolutePath(folder));
  return true;
}

bool ResolveOnly(const TAudioFileList& files, const std::optional<QStringList>& only, TRecordChoice& choice,
                 QString& error) {
  if (!only) {
    choice.reset();
    return true;
  }
  std::vector<int> indices;
  for (const QString& name : *only) {
    bool found = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i]->FileNamePart() == name || files[i]->FileName == name) {
        indices.push_back(static_cast<int>(i));
        found = true;
      }
    }
    if (!found) {
      error = QStringLiteral("no listed file is named ") + name;
      return false;
    }
  }
  choice = std::move(indices);
  return true;
}

int ReportJob(const TFileJobReport& report, bool json) {
  if (!report.Failed.empty()) std::fprintf(stderr, "%s\n", DescribeFailures(report).toUtf8().constData());
  if (json) {
    TJsonWriter w;
    w.BeginObject();
    const auto paths = [&w](const char16_t* key, const QStringList& list) {
      w.Key(key);
      w.BeginArray();
      for (const QString& path : list) w.String(path);
      w.EndArray();
    };
    paths(u"changed", report.Changed);
    w.Key(u"failed");
    w.BeginArray();
    for (const TFileFailure& failure : report.Failed) {
      w.BeginObject();
      w.FieldString(u"path", failure.Path);
      w.FieldUInt(u"code", failure.Code);
      w.FieldString(u"reason", failure.Reason);
      w.EndObject();
    }
    w.EndArray();
    paths(u"unchanged", report.Unchanged);
    w.EndObject();
    WriteOut(w.Data() + '\n');
  }
  return report.Failed.empty() ? kExitOk : kExitFailed;
}

void WriteOut(const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

void Complain(const char* command, const QString& message) {
  std::fprintf(stderr, "jacketizer-cli %s: %s\n", command, message.toUtf8().constData());
}

}  // namespace jz::cli
