/*
 * Scripts four loopback servers so that a cover search can run through its steps: release search,
 * archive redirect, picture download, and the iTunes search with its own pictures. The answers
 * link the servers by address, since the archive and iTunes replies contain the picture server's
 * base URL. MusicBrainz and archive requests share one list of arrival times, which is how a test
 * sees the pause kept between them.
 */
#include "support/fake_cover_services.h"

namespace jz::test {

TFakeCoverServices::TFakeCoverServices() {
  MusicBrainz.SetHandler([this](const THttpRequest& r) {
    Record();
    // The override is looked at before the target, so it answers any request; NeverAnswer counts
    // even with empty Raw. The request has been recorded by then.
    if (!MusicBrainzOverride.Raw.isEmpty() || MusicBrainzOverride.NeverAnswer) return MusicBrainzOverride;
    if (!r.Target.startsWith("/ws/2/release/?query=")) return THttpReply::Status(404, "Not Found");
    // The best score belongs to the release without a front picture, so a client that stops at the
    // first hit finds nothing.
    return THttpReply::Ok(QByteArray("{\"created\":\"2024-01-01T00:00:00.000Z\",\"count\":3,\"offset\":0,"
                                     "\"releases\":[{\"id\":\"") +
                              kReleaseWithoutFront + "\",\"score\":100,\"title\":\"Believe\"},{\"id\":\"" +
                              kReleaseWithFront + "\",\"score\":95,\"title\":\"Believe\"},"
                              "{\"id\":\"33333333-3333-4333-8333-333333333333\",\"score\":40,\"title\":\"Belief\"}]}",
                          "application/json; charset=utf-8");
  });
  Archive.SetHandler([this](const THttpRequest& r) {
    Record();
    // Just this one address redirects; the release without a front picture falls through to the
    // 404.
    if (r.Target == QByteArray("/release/") + kReleaseWithFront + "/front-500") {
      return THttpReply::Status(307, "Temporary Redirect", {},
                                "Location: " + Pictures.BaseUrl().toLatin1() + "/archive/front-500.jpg\r\n");
    }
    return THttpReply::Status(404, "Not Found");
  });
  Pictures.SetHandler([this](const THttpRequest& r) {
    // Picture requests are not recorded, as they are not part of the paced pair.
    if (r.Target == "/archive/front-500.jpg") return THttpReply::Ok(ArchivePicture, "image/jpeg");
    // With ItunesLargeMissing set, this address ends in the 404 below while the 100x100 one still
    // works.
    if (r.Target == "/itunes/believe/1200x1200bb.jpg" && !ItunesLargeMissing) {
      return THttpReply::Ok(ItunesPicture, "image/jpeg");
    }
    if (r.Target == "/itunes/believe/100x100bb.jpg") return THttpReply::Ok(ItunesPicture, "image/jpeg");
    return THttpReply::Status(404, "Not Found");
  });
  Itunes.SetHandler([this](const THttpRequest& r) {
    if (!ItunesOverride.Raw.isEmpty() || ItunesOverride.NeverAnswer) return ItunesOverride;
    if (!r.Target.startsWith("/search?term=")) return THttpReply::Status(404, "Not Found");
    const QByteArray pictures = Pictures.BaseUrl().toLatin1();
    // The wrong album comes first, so taking the first result without comparing titles yields a
    // picture address that answers 404.
    return THttpReply::Ok("{\"resultCount\":2,\"results\":[{\"wrapperType\":\"collection\",\"artistName\":\"Cher\","
                          "\"collectionName\":\"Living Proof\",\"artworkUrl100\":\"" +
                              pictures + "/itunes/living/100x100bb.jpg\"},{\"wrapperType\":\"collection\","
                              "\"artistName\":\"Cher\",\"collectionName\":\"Believe\",\"artworkUrl100\":\"" +
                              pictures + "/itunes/believe/100x100bb.jpg\"}]}",
                          "text/javascript; charset=utf-8");
  });
}

void TFakeCoverServices::Record() {
  // Each connection is served on its own thread, so two requests may arrive here at once.
  std::lock_guard lock(mutex_);
  times_.push_back(std::chrono::steady_clock::now());
}

std::vector<std::chrono::steady_clock::time_point> TFakeCoverServices::MusicBrainzPairTimes() const {
  // Returns a copy made under the lock; later requests do not change it.
  std::lock_guard lock(mutex_);
  return times_;
}

QList<QPair<QByteArray, QByteArray>> TFakeCoverServices::Environment() const {
  return {{"JACKETIZER_MUSICBRAINZ_ENDPOINT", MusicBrainzEndpoint().toLatin1()},
          {"JACKETIZER_COVERARTARCHIVE_ENDPOINT", CoverArtArchiveEndpoint().toLatin1()},
          {"JACKETIZER_ITUNES_ENDPOINT", ItunesEndpoint().toLatin1()},
          // The stand-ins are on this machine: no need to wait a second between requests.
          {"JACKETIZER_MUSICBRAINZ_INTERVAL_MS", "0"}};
}

}  // namespace jz::test
