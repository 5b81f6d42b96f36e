/*
 * Runs a cover search for an album on behalf of a caller that takes part only through optional
 * callbacks. The entry points that take an identity turn away albums without usable search keys,
 * then let a TCoverLookup work with a matcher made from the identity and events that forward to
 * the handlers. Those events refer to the caller's handlers instead of copying them, so the
 * handlers must outlive the call.
 */
#include "folder/online_search.h"

#include "online/cover_downloader.h"
#include "online/cover_lookup.h"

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

bool AlbumMatches(const TAlbumIdentity& searched, const QString& foundArtist, const QString& foundAlbum) {
  // FuzzyEqual fills this by reference; the value is not used here, only reset between the two
  // calls.
  int firstDifference = 0;
  if (!FuzzyEqual(foundArtist, searched.Artist, 0, firstDifference)) return false;
  firstDifference = 0;
  return FuzzyEqual(foundAlbum, searched.Album, 1, firstDifference);
}

namespace {

TCoverLookupEvents LookupEvents(const TOnlineSearchHandlers& handlers) {
  TCoverLookupEvents events;
  events.Status = [&handlers](const QString& text) { Status(handlers, text); };
  // The status is cleared once the warning handler has returned, so the failed step's text does
  // not linger while the lookup goes on.
  events.Warning = [&handlers](const TCoreError& warning) {
    if (handlers.ShowWarning) handlers.ShowWarning(warning);
    Status(handlers, QString());
  };
  // An unset handler counts as consent.
  events.ConfirmDownload = [&handlers](const TCoverCandidate& candidate) {
    return !handlers.ConfirmDownload || handlers.ConfirmDownload(candidate);
  };
  // Without an AskFileName handler, fileName goes back to the lookup as it came.
  events.AskFileName = [&handlers](quint8 pictureType, QString& fileName) {
    Status(handlers, QString::fromUtf8(kSavingCoverText));
    if (handlers.AskFileName) handlers.AskFileName(pictureType, fileName);
  };
  return events;
}

// Captures the identity by value, so the matcher does not depend on the argument's lifetime.
TAlbumMatcher Matcher(const TAlbumIdentity& identity) {
  return [identity](const QString& artist, const QString& album) { return AlbumMatches(identity, artist, album); };
}

}  // namespace

TOnlineSearchResult RunOnlineSearch(const TAlbumIdentity& identity, const QString& folder,
                                    const TOnlineSearchHandlers& handlers, const TOnlineSettings& settings) {
  // Declared before the lookup and so destroyed after it: the clearing is the last thing the
  // status handler hears.
  const TStatusClearer clearer(handlers);
  TCoverLookup lookup(settings, Matcher(identity), LookupEvents(handlers));
  lookup.SetCancelFlag(handlers.Cancel);

  TOnlineSearchResult result;
  if (!IsSearchableAlbum(identity)) {
    result.Outcome = TOnlineSearchOutcome::NoAlbum;
    if (handlers.ShowInformation) handlers.ShowInformation(QString::fromUtf8(kNoRealAlbumText));
  } else if (lookup.DownloadCover(identity.Artist, identity.Album, folder)) {
    result.Outcome = TOnlineSearchOutcome::Saved;
    result.SavedFileName = lookup.SavedFileName;
    if (handlers.AddCoverCandidate) handlers.AddCoverCandidate(result.SavedFileName);
  } else if (handlers.Cancel && handlers.Cancel->load()) {
    // The flag is looked at only after a failed download, so a cover written just before the
    // cancel still counts as Saved. If neither applies, the default NotSaved stands.
    result.Outcome = TOnlineSearchOutcome::Cancelled;
  }
  // Reached for a refused album and a cancelled search too; only an exception skips it.
  if (handlers.UpdateCoverDimensions) handlers.UpdateCoverDimensions();
  return result;
}

std::vector<TCoverCandidate> ListOnlineCandidates(const TAlbumIdentity& identity, const TOnlineSearchHandlers& handlers,
                                                  const TOnlineSettings& settings) {
  const TStatusClearer clearer(handlers);
  if (!IsSearchableAlbum(identity)) {
    if (handlers.ShowInformation) handlers.ShowInformation(QString::fromUtf8(kNoRealAlbumText));
    return {};
  }
  TCoverLookup lookup(settings, Matcher(identity), LookupEvents(handlers));
  lookup.SetCancelFlag(handlers.Cancel);
  return lookup.ListCandidates(identity.Artist, identity.Album);
}

TOnlineSearchResult RunOnlineSearch(const TAudioFileList& files, const QString& folder,
                                    const TOnlineSearchHandlers& handlers) {
  return RunOnlineSearch(GuessAlbumIdentity(files), folder, handlers, LoadOnlineSettings());
}

}  // namespace jz
