#pragma once

// Loopback stand-ins for the keyless cover sources, replaying answers in
// their documented formats:
// - MusicBrainz: a release search that finds two releases of "Cher - Believe"
//   (scores 100 and 95; the first has no front image) and one scoring 40;
// - the Cover Art Archive: 404 for the first release, a 307 redirect for the
//   second to the picture server;
// - iTunes: a search whose first result is another album, the second the one
//   searched for, with a 100x100bb artwork address on the picture server.
// Each service runs on its own server, so requests can be told apart and the
// pacing of the MusicBrainz pair measured.

#include "support/http_server.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace jz::test {

inline constexpr char kReleaseWithoutFront[] = "11111111-1111-4111-8111-111111111111";
inline constexpr char kReleaseWithFront[] = "22222222-2222-4222-8222-222222222222";

class TFakeCoverServices {
 public:
  TFakeCoverServices();

  // Environment variables that point the program at these servers.
  QList<QPair<QByteArray, QByteArray>> Environment() const;
  QString MusicBrainzEndpoint() const { return MusicBrainz.BaseUrl() + "/ws/2/"; }
  QString CoverArtArchiveEndpoint() const { return Archive.BaseUrl() + "/"; }
  QString ItunesEndpoint() const { return Itunes.BaseUrl() + "/search"; }

  // When each request reached MusicBrainz or the archive, in order.
  std::vector<std::chrono::steady_clock::time_point> MusicBrainzPairTimes() const;

  // The pictures served: the archive's release (JPEG), iTunes' large artwork (PNG).
  QByteArray ArchivePicture = QByteArray("\xFF\xD8\xFF\xE0 archive picture \xFF\xD9", 22);
  QByteArray ItunesPicture = QByteArray("\x89PNG\r\n\x1A\n itunes picture", 23);
  // Replies that replace the normal ones while set (Raw not empty, or NeverAnswer).
  THttpReply MusicBrainzOverride;
  THttpReply ItunesOverride;
  std::atomic<bool> ItunesLargeMissing{false};  // the 1200x1200bb picture answers 404

  THttpServer MusicBrainz;
  THttpServer Archive;
  THttpServer Pictures;
  THttpServer Itunes;

 private:
  void Record();
  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> times_;
};

}  // namespace jz::test
