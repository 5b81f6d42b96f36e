// Redirects followed by the picture requests of the keyless sources: every
// hop checked, a bounded chain, one deadline and one size cap over it.
#include "cli/error_texts.h"
#include "online/http_client.h"

#include "support/http_server.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

using test::THttpReply;
using test::THttpRequest;
using test::THttpServer;

const QByteArray kPicture("\xFF\xD8\xFF picture", 11);

THttpReply Redirect(int code, const QByteArray& location) {
  return THttpReply::Status(code, "Moved", {}, "Location: " + location + "\r\n");
}

// "/hop/N" redirects to "/hop/N-1"; "/hop/0" is the picture.
class RedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetHandler([this](const THttpRequest& r) {
      if (r.Target.startsWith("/hop/")) {
        const int n = r.Target.mid(5).toInt();
        if (n == 0) return THttpReply::Ok(kPicture, "image/jpeg");
        return Redirect(n % 2 ? 302 : 307, "/hop/" + QByteArray::number(n - 1));
      }
      if (r.Target == "/to") return Redirect(307, target_);
      if (r.Target == "/big") return THttpReply::Ok(QByteArray(2000, 'x'), "image/jpeg");
      return THttpReply::Status(404, "Not Found");
    });
    rules_.AllowLocalHosts = true;
  }
  QString Url(const char* path) const { return server_.BaseUrl() + path; }

  THttpServer server_;
  THttpClient client_{THttpClient::TOptions{}};
  THttpClient::TRedirectRules rules_;
  QByteArray target_;
};

TEST_F(RedirectTest, FiveHopsAreFollowedAndASixthIsRefused) {
  const auto five = client_.GetBytes(Url("/hop/5"), 1000, &rules_);
  ASSERT_TRUE(five) << cli::EnglishError(five.Error()).toStdString();
  EXPECT_EQ(five.Value(), kPicture);
  EXPECT_EQ(client_.FinalAddress(), Url("/hop/0"));
  EXPECT_EQ(server_.RequestCount(), 6);

  const auto six = client_.GetBytes(Url("/hop/6"), 1000, &rules_);
  ASSERT_FALSE(six);
  EXPECT_TRUE(cli::EnglishError(six.Error()).startsWith("Too many redirects: more than 5")) << cli::EnglishError(six.Error()).toStdString();
  EXPECT_EQ(server_.RequestCount(), 6 + 6);  // the sixth redirect's target is never asked
}

TEST_F(RedirectTest, WithoutRulesARedirectIsAnError) {
  const auto got = client_.GetBytes(Url("/hop/1"), 1000);
  ASSERT_FALSE(got);
  EXPECT_EQ(cli::EnglishError(got.Error()), "HTTP/1.1 302 Moved");
  EXPECT_EQ(server_.RequestCount(), 1);
}

struct TTargetCase {
  const char* name;
  QByteArray location;
  bool allowLocal;
  const char* error;  // part of the error
};

class RedirectTargetTest : public RedirectTest, public ::testing::WithParamInterface<TTargetCase> {};

TEST_P(RedirectTargetTest, ATargetIsCheckedBeforeItIsAsked) {
  target_ = GetParam().location;
  target_.replace("$", server_.BaseUrl().toLatin1());
  rules_.AllowLocalHosts = GetParam().allowLocal;
  const auto got = client_.GetBytes(Url("/to"), 1000, &rules_);
  ASSERT_FALSE(got);
  EXPECT_TRUE(cli::EnglishError(got.Error()).contains(GetParam().error)) << cli::EnglishError(got.Error()).toStdString();
  EXPECT_FALSE(cli::EnglishError(got.Error()).contains("hunter2")) << cli::EnglishError(got.Error()).toStdString();
  EXPECT_EQ(server_.RequestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RedirectTargetTest,
    ::testing::Values(TTargetCase{"File", "file:///etc/passwd", true, "only http and https"},
                      TTargetCase{"Ftp", "ftp://127.0.0.1/a.jpg", true, "only http and https"},
                      TTargetCase{"Credentials", "http://u:hunter2@example.org/a.jpg", true, "user name or password"},
                      TTargetCase{"Loopback", "$/hop/0", false, "Redirect refused, its host is a loopback"},
                      TTargetCase{"Private", "http://192.168.0.1/a.jpg", false, "loopback or private"},
                      TTargetCase{"MetadataService", "http://169.254.169.254/latest", false, "loopback or private"},
                      TTargetCase{"NoLocation", "", true, "without a Location"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RedirectTest, TheSizeCapHoldsAtTheEndOfTheChain) {
  target_ = "/big";
  const auto got = client_.GetBytes(Url("/to"), 1000, &rules_);
  ASSERT_FALSE(got);
  EXPECT_EQ(cli::EnglishError(got.Error()), "The answer is larger than 1000 bytes.");
}

TEST_F(RedirectTest, TheDeadlineCoversTheWholeChain) {
  // Each hop comes within the read time-out, but together they take longer than the deadline.
  THttpClient::TOptions options;
  options.DeadlineMs = 500;
  THttpClient client(options);
  server_.SetHandler([](const THttpRequest& r) {
    const int n = r.Target.mid(5).toInt();
    THttpReply reply = Redirect(302, "/hop/" + QByteArray::number(n - 1));
    reply.DelayMs = 200;
    return reply;
  });
  const auto got = client.GetBytes(Url("/hop/5"), 1000, &rules_);
  ASSERT_FALSE(got);
  EXPECT_TRUE(cli::EnglishError(got.Error()).contains("timed out")) << cli::EnglishError(got.Error()).toStdString();
  EXPECT_LE(server_.RequestCount(), 4);
}

TEST_F(RedirectTest, AProbeTellsTheStatusAndWhereARedirectPoints) {
  const auto redirect = client_.Probe(Url("/hop/3"));
  ASSERT_TRUE(redirect) << cli::EnglishError(redirect.Error()).toStdString();
  EXPECT_EQ(redirect.Value().Status, 302);
  EXPECT_EQ(redirect.Value().Location, Url("/hop/2"));
  const auto missing = client_.Probe(Url("/none"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing.Value().Status, 404);
  const auto found = client_.Probe(Url("/hop/0"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found.Value().Status, 200);
  server_.SetHandler([](const THttpRequest&) { return THttpReply::Status(500, "Internal Server Error"); });
  const auto failed = client_.Probe(Url("/x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(cli::EnglishError(failed.Error()), "HTTP/1.1 500 Internal Server Error");
}

}  // namespace
}  // namespace jz
