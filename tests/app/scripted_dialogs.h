#pragma once

#include "app/dialogs.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

namespace jz::test {

// One dialog the window asked for, in order.
struct TDialogCall {
  QString Kind;  // "warning", "error", "information", "confirm", "standard-error", "library-error",
                 // "open-picture", "save-playlist", "save-cover", "pick-folder"
  QString Text;  // message text, dialog title, or initial folder of the open/pick dialogs
  TSaveRequest Request;
  QString Details;  // the details of a report
};

// Dialogs that answer from queues and record every call; an empty queue
// answers like a cancelled dialog (or Abort).
class TScriptedDialogs : public TDialogs {
 public:
  std::vector<TDialogCall> Calls;
  std::deque<bool> ConfirmAnswers;
  std::deque<QString> PictureAnswers;
  std::deque<QString> PlaylistAnswers;
  std::deque<QString> CoverAnswers;
  std::deque<QString> FolderAnswers;
  std::vector<QUrl> OpenedUrls;
  // Runs at each call, after it is recorded (to look at the window meanwhile).
  std::function<void(const TDialogCall&)> OnCall;

  void Message(TMessageKind kind, const QString& text) override {
    Record({KindName(kind), text, {}, {}});
  }
  void Report(TMessageKind kind, const QString& text, const QString& details) override {
    Record({KindName(kind), text, {}, details});
  }
  bool ConfirmOkAbort(const QString& text) override {
    Record({QStringLiteral("confirm"), text, {}, {}});
    return Pop(ConfirmAnswers, false);
  }
  void StandardError(const QString& text) override { Record({QStringLiteral("standard-error"), text, {}, {}}); }
  void LibraryError(const QString& text) override { Record({QStringLiteral("library-error"), text, {}, {}}); }
  QString OpenPicture(const QString& initialFolder) override {
    Record({QStringLiteral("open-picture"), initialFolder, {}, {}});
    return Pop(PictureAnswers, QString());
  }
  QString SavePlaylist(const TSaveRequest& request) override {
    Record({QStringLiteral("save-playlist"), {}, request, {}});
    return Pop(PlaylistAnswers, QString());
  }
  QString SaveCover(const TSaveRequest& request) override {
    Record({QStringLiteral("save-cover"), {}, request, {}});
    return Pop(CoverAnswers, QString());
  }
  QString PickFolder(const QString& title, const QString& initialFolder) override {
    Record({QStringLiteral("pick-folder"), title + u'|' + initialFolder, {}, {}});
    return Pop(FolderAnswers, QString());
  }
  void OpenUrl(const QUrl& url) override { OpenedUrls.push_back(url); }

  // The texts of the calls of one kind, in order.
  QStringList Texts(const QString& kind) const {
    QStringList out;
    for (const TDialogCall& c : Calls) {
      if (c.Kind == kind) out << c.Text;
    }
    return out;
  }
  QStringList Kinds() const {
    QStringList out;
    for (const TDialogCall& c : Calls) out << c.Kind;
    return out;
  }

 private:
  static QString KindName(TMessageKind kind) {
    switch (kind) {
      case TMessageKind::Warning: return QStringLiteral("warning");
      case TMessageKind::Error: return QStringLiteral("error");
      case TMessageKind::Information: return QStringLiteral("information");
    }
    return {};
  }
  void Record(TDialogCall call) {
    Calls.push_back(std::move(call));
    if (OnCall) OnCall(Calls.back());
  }
  template <typename T>
  static T Pop(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

}  // namespace jz::test
