#pragma once

// Which files of some folders a piece of work opened, by inotify (Linux).

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace jz::test {

// The names (as "<label>/<name>", or the bare name for an empty label) of
// the entries whose name ends with suffix that were opened in the folders
// while work ran, each once, sorted. folders: label -> path. false in ok when
// the folders cannot be watched here.
inline QStringList OpenedDuring(const std::map<QString, QString>& folders, const QString& suffix,
                                const std::function<void()>& work, bool* ok = nullptr) {
  if (ok != nullptr) *ok = false;
#ifdef __linux__
  const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher < 0) {
    work();
    return {};
  }
  std::map<int, QString> labels;
  for (const auto& [label, path] : folders) {
    // Closes are watched too: the queue merges an event with an identical
    // unread one before it.
    const int wd = ::inotify_add_watch(watcher, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    if (wd < 0) {
      ::close(watcher);
      work();
      return {};
    }
    labels[wd] = label;
  }
  work();
  QStringList opened;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const QString name = QString::fromUtf8(event->len > 0 ? event->name : "");
      const QString& label = labels[event->wd];
      const QString shown = label.isEmpty() ? name : label + "/" + name;
      if ((event->mask & IN_OPEN) && name.endsWith(suffix) && !opened.contains(shown)) opened.append(shown);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watcher);
  opened.sort();
  if (ok != nullptr) *ok = true;
  return opened;
#else
  work();
  return {};
#endif
}

}  // namespace jz::test
