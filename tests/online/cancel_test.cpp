// Stopping requests from another thread: a request in progress is aborted
// through libcurl's progress callback, and none is sent after the stop.
#include "online/cover_lookup.h"
#include "online/http_client.h"

#include "support/fake_cover_services.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace jz {
namespace {

using test::THttpReply;
using test::THttpServer;

// Cancels once the server has a request, from another thread.
std::thread CancelOnceAsked(const THttpServer& server, std::atomic<bool>& flag) {
  return std::thread([&server, &flag] {
    for (int i = 0; i < 20000 && server.RequestCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    flag = true;
  });
}

TEST(CancelTest, ARequestWaitingForAnAnswerIsAborted) {
  THttpServer server;
  THttpReply silent;
  silent.NeverAnswer = true;
  server.Enqueue(silent);
  THttpClient::TOptions options;
  options.ReadTimeoutMs = 60000;  // only the stop can end it within the test's time
  options.DeadlineMs = 60000;
  THttpClient client(options);
  std::atomic<bool> stop{false};
  client.SetCancelFlag(&stop);
  std::thread canceller = CancelOnceAsked(server, stop);
  const auto got = client.GetBytes(server.BaseUrl() + "/slow", 1000);
  canceller.join();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.Error(), TCoreError(TErrorKind::TransferCancelled));

  // Stopped, the client sends nothing more.
  const auto after = client.GetBytes(server.BaseUrl() + "/next", 1000);
  EXPECT_EQ(after.Ok() ? TErrorKind::None : after.Error().Kind, TErrorKind::TransferCancelled);
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST(CancelTest, AStoppedLookupAsksNoFurtherSourceAndWarnsNothing) {
  test::TFakeCoverServices services;
  services.MusicBrainzOverride.NeverAnswer = true;
  test::TTempDir dir;
  TOnlineSettings settings;
  settings.MusicBrainzEndpoint = services.MusicBrainzEndpoint();
  settings.CoverArtArchiveEndpoint = services.CoverArtArchiveEndpoint();
  settings.ItunesEndpoint = services.ItunesEndpoint();
  settings.MusicBrainzIntervalMs = 0;
  settings.ReadTimeoutMs = 60000;
  settings.DeadlineMs = 60000;
  settings.Homepage = "https://example.org/jacketizer";
  settings.Sources = {"musicbrainz", "itunes"};
  int warnings = 0;
  TCoverLookupEvents events;
  events.Warning = [&warnings](const TCoreError&) { ++warnings; };
  TCoverLookup lookup(settings, {}, events);
  std::atomic<bool> stop{false};
  lookup.SetCancelFlag(&stop);
  std::thread canceller = CancelOnceAsked(services.MusicBrainz, stop);
  EXPECT_FALSE(lookup.DownloadCover("Cher", "Believe", dir.Path() + "/"));
  canceller.join();
  EXPECT_EQ(warnings, 0) << "neither the abort nor \"Keine Cover-URL gefunden.\"";
  EXPECT_EQ(services.Itunes.RequestCount(), 0);
  EXPECT_TRUE(dir.Entries().isEmpty());
}

}  // namespace
}  // namespace jz
