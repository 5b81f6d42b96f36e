#include "online/http_client.h"

#include "cli/error_texts.h"
#include "online/secret_masker.h"

#include <gtest/gtest.h>

namespace jz {
namespace {

struct TLocalCase {
  const char* address;
  bool local;
};

class LocalHostTest : public ::testing::TestWithParam<TLocalCase> {};

TEST_P(LocalHostTest, LoopbackAndPrivateLiteralsInEveryForm) {
  EXPECT_EQ(IsLocalAddress(GetParam().address), GetParam().local) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LocalHostTest,
    ::testing::Values(
        TLocalCase{"http://127.0.0.1:8080/x", true}, TLocalCase{"http://127.1/", true},
        TLocalCase{"http://2130706433/", true}, TLocalCase{"http://0x7f.0.0.1/", true},
        TLocalCase{"http://0177.0.0.1/", true}, TLocalCase{"http://10.1.2.3/", true},
        TLocalCase{"http://172.16.0.1/", true}, TLocalCase{"http://172.32.0.1/", false},
        TLocalCase{"http://192.168.1.1/", true}, TLocalCase{"http://169.254.169.254/latest", true},
        TLocalCase{"http://100.64.0.1/", true}, TLocalCase{"http://0.0.0.0/", true},
        TLocalCase{"http://224.0.0.1/", true}, TLocalCase{"http://[::1]:80/", true},
        TLocalCase{"http://[::]/", true}, TLocalCase{"http://[fe80::1%25eth0]/", true},
        TLocalCase{"http://[fd00::1]/", true}, TLocalCase{"http://[::ffff:10.0.0.1]/", true},
        TLocalCase{"http://[::ffff:93.184.216.34]/", false}, TLocalCase{"http://[2001:db8::1]/", false},
        TLocalCase{"http://localhost:8080/", true}, TLocalCase{"http://LOCALHOST./", true},
        TLocalCase{"http://a.localhost/", true}, TLocalCase{"http://%31%32%37.0.0.1/", true},
        TLocalCase{"https://coverartarchive.org/release/x", false}, TLocalCase{"https://93.184.216.34/", false},
        TLocalCase{"https://localhost.example.org/", false}, TLocalCase{"http://127.0.0.1.example.org/", false}));

struct TRefusalCase {
  const char* address;
  const char* reason;  // part of the refusal, or "" when the address may be sent
  const char* hidden;  // never in the refusal, or nullptr
};

class RequestAddressTest : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(RequestAddressTest, OnlyPlainHttpAddressesWithoutCredentials) {
  const std::optional<TCoreError> refusal = CheckRequestAddress(GetParam().address);
  const QString refused = refusal ? cli::EnglishError(*refusal) : QString();
  EXPECT_EQ(refusal.has_value(), *GetParam().reason != '\0');
  if (*GetParam().reason == '\0') {
    EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
  } else {
    EXPECT_TRUE(refused.contains(GetParam().reason)) << refused.toStdString();
  }
  if (GetParam().hidden) {
    EXPECT_FALSE(refused.contains(GetParam().hidden)) << refused.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestAddressTest,
    ::testing::Values(
        TRefusalCase{"https://a.example/x.jpg", "", nullptr},
        TRefusalCase{"https://a.example/x@2x.jpg", "", nullptr},  // '@' in the path is no user information
        TRefusalCase{"https://user:hunter2@a.example/x.jpg", "user name or password", "hunter2"},
        TRefusalCase{"http://token@a.example/x.jpg", "user name or password", "token"},
        TRefusalCase{"HTTP://u:p@127.0.0.1/", "user name or password", "u:p"},
        TRefusalCase{"file:///etc/passwd", "only http and https", nullptr},
        TRefusalCase{"https://a.example/a b.jpg", "space", nullptr}));

struct TMaskCase {
  const char* name;
  QString text;
  QString masked;
};

constexpr char kKey[] = "0123456789abcdef0123456789abcdef";

class MaskerTest : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskerTest, TheKeyAndTheStartThatACutLeavesAreHidden) {
  EXPECT_EQ(TSecretMasker(kKey).Mask(GetParam().text), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MaskerTest,
    ::testing::Values(
        TMaskCase{"Whole", QStringLiteral("a?api_key=%1&b").arg(kKey), "a?api_key=<api key>&b"},
        TMaskCase{"Twice", QStringLiteral("%1/%1").arg(kKey), "<api key>/<api key>"},
        TMaskCase{"CutBeforeMarker", "refused: ftp://x/?api_key=0123456789ab...", "refused: ftp://x/?api_key=<api key>..."},
        TMaskCase{"OneCharacterBeforeMarker", "api_key=0...", "api_key=<api key>..."},
        TMaskCase{"CutAtTheEnd", "api_key=0123456789abcdef", "api_key=<api key>"},
        // A short ending that merely looks like the key's start is kept.
        TMaskCase{"ShortEndingKept", "HTTP/1.1 404 Not Found 0", "HTTP/1.1 404 Not Found 0"},
        TMaskCase{"MarkerWithoutKeyKept", "XML-Daten geladen ...", "XML-Daten geladen ..."},
        TMaskCase{"Nothing", "HTTP/1.1 500 Internal Server Error", "HTTP/1.1 500 Internal Server Error"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(MaskerEmptyTest, AnEmptySecretChangesNothing) {
  EXPECT_EQ(TSecretMasker("").Mask("abc..."), "abc...");
}

}  // namespace
}  // namespace jz
