#include <gtest/gtest.h>

#include "json/document.h"
#include "qvjson.h"

namespace {

TEST(IsSecretKey, FindsSecretsByTheWordsOfTheirNames) {
  for (const std::string name : {"password",       "Password2",       "userPassword", "smtppasswd",    "USER_PASS",
                                 "pass_word",      "wifi-passphrase", "adminpwd",     "client_secret", "accessToken",
                                 "session_cookie", "snmp_community",  "Key",          "RTSPKey",       "rtspkey",
                                 "apiKeys",        "ssh_key_2",       "http_auth",    "user_pin",      "wpa_psk",
                                 "user_name",      "sessionId",       "bypassKey"}) {
    EXPECT_TRUE(IsSecretKey(name)) << name;
  }
}

TEST(IsSecretKey, LeavesNamesThatOnlyLookAlike) {
  for (const std::string name :
       {"_", "byPass", "door_by_pass", "passenger_count", "passive", "anti_passback", "lowPass_filter", "keyboard",
        "keyFrame", "key_frame_interval", "keyed", "author", "auth_type", "gpio_pin", "spin", "user_count"}) {
    EXPECT_FALSE(IsSecretKey(name)) << name;
  }
}

TEST(JsonDump, MasksSecretsInsideTexts) {
  const struct {
    const char* label;
    const char* text;
    const char* masked;
  } cases[] = {
      {"a password with @, : and /", "rtsp://admin:p:a/s@s@192.0.2.1:554/s?x=1 b",
       "rtsp://admin:***@192.0.2.1:554/s?x=1 b"},
      {"several words", "see\t admin:pw@host, http://:x@[::1]/", "see\t admin:***@host, http://:***@[::1]/"},
      {"parameters", "http://host/user=me&x=1?password=pw=1&y=2", "http://host/user=***&x=1?password=***&y=2"},
      {"JSON in a text", R"( { "a":["b:c@d"],"key":1})", R"({"a":["b:***@d"],"key":"***"})"},
      {"JSON in a text in JSON in a text", R"(["{\"token\":\"t\"}"])", R"(["{\"token\":\"***\"}"])"},
      {"a port taken for a password", "[Lobby] 12:30, rtsp://host:554/me@x", "[Lobby] 12:30, rtsp://host:***@x"},
      {"no password", "me@example.org  http://me@host:80/ ", "me@example.org  http://me@host:80/ "},
  };
  for (const auto& [label, text, masked] : cases) EXPECT_EQ(JsonDump(text), JsonWrite(masked, true)) << label;
}

}  // namespace
