#include "folder/online_search.h"

#include "online/cover_downloader.h"

namespace jz {
namespace {

// Empties the status text when the command ends, however it ends.
class TStatusClearer {
 public:
  explicit TStatusClearer(const TOnlineSearchHandlers& handlers) : handlers_(handlers) {}
  ~TStatusClearer() {
    if (!handlers_.ShowStatus) return;
    try {
      handlers_.ShowStatus(QString());
    } catch (...) {
      // A destructor must not throw; the error that ended the command matters more.
    }
  }
  TStatusClearer(const TStatusClearer&) = delete;
  TStatusClearer& operator=(const TStatusClearer&) = delete;

 private:
  const TOnlineSearchHandlers& handlers_;
};

void Status(const TOnlineSearchHandlers& h, const QString& text) {
  if (h.ShowStatus) h.ShowStatus(text);
}

}  // namespace

bool IsSearchableAlbum(const TAlbumIdentity& identity) {
  return identity.Album != QLatin1String(kUnknownCompilationText) && !identity.Artist.isEmpty() &&
         !identity.Album.isEmpty();
}

TOnlineSearchResult RunOnlineSearch(const TAlbumIdentity& identity, const QString& folder,
                                    const TOnlineSearchHandlers& handlers, const TOnlineSettings& settings) {
  const TStatusClearer clearer(handlers);
  TCoverDownloader downloader(settings);
  const auto showStatus = [&handlers](TCoverDownloader&, const QString& text) { Status(handlers, text); };
  downloader.OnXmlLoaded = showStatus;
  downloader.OnDownloadStart = showStatus;
  downloader.OnWarning = [&handlers](TCoverDownloader&, const QString& text) {
    if (handlers.ShowWarning) handlers.ShowWarning(text);
    Status(handlers, QString());
  };
  downloader.OnAskFileName = [&handlers](TCoverDownloader&, quint8 pictureType, QString& fileName) {
    Status(handlers, QString::fromUtf8(kSavingCoverText));
    if (handlers.AskFileName) handlers.AskFileName(pictureType, fileName);
  };

  TOnlineSearchResult result;
  if (!IsSearchableAlbum(identity)) {
    result.Outcome = TOnlineSearchOutcome::NoAlbum;
    if (handlers.ShowInformation) handlers.ShowInformation(QString::fromUtf8(kNoRealAlbumText));
  } else if (downloader.DownloadCover(identity.Artist, identity.Album, folder)) {
    result.Outcome = TOnlineSearchOutcome::Saved;
    result.SavedFileName = downloader.SavedFileName;
    if (handlers.AddCoverCandidate) handlers.AddCoverCandidate(result.SavedFileName);
  }
  if (handlers.UpdateCoverDimensions) handlers.UpdateCoverDimensions();
  return result;
}

TOnlineSearchResult RunOnlineSearch(const TAudioFileList& files, const QString& folder,
                                    const TOnlineSearchHandlers& handlers) {
  return RunOnlineSearch(GuessAlbumIdentity(files), folder, handlers, LoadOnlineSettings());
}

}  // namespace jz
