#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "json/document.h"
#include "qvjson.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream words(text);
  return {std::istream_iterator<std::string>(words), {}};
}

TEST(IsSecretKey, FindsSecretsByTheWordsOfTheirNames) {
  for (const std::string& name :
       Words(R"(password Password2 encryption_password userPassword smtppasswd pass smtp_pass userPass USER_PASS
               pass_word wifi-passphrase passcode adminpwd client_secret accessToken credentials session_cookie
               bearer snmp_community key Key rtsp_key RTSPKey rtspkey rtsp_keys apiKeys ssh_key_2 auth http_auth
               Authorization pin user_pin wpa_psk user user_name sip_account sessionId bypassKey)")) {
    EXPECT_TRUE(IsSecretKey(name)) << name;
  }
}

TEST(IsSecretKey, LeavesNamesThatOnlyLookAlike) {
  for (const std::string& name :
       Words(R"(_ bypass byPass door_by_pass passage passenger_count passive pass_count anti_passback antiPassBack
               lowPass_filter keyboard keyframe keyFrame key_frame_interval keypad keyed author auth_type gpio_pin
               spin pinned user_count username_length communicate)")) {
    EXPECT_FALSE(IsSecretKey(name)) << name;
  }
}

TEST(JsonDump, MasksValuesByTheNamesOfTheirMembers) {
  EXPECT_EQ(JsonDump(qv::json::ReadDocument(
                R"({"id":1,"Key":"k","list":[{"rtsp_keys":{"a":1},"userPassword":null}],"keyframe":2})", {})),
            R"({"Key":"***","id":1,"keyframe":2,"list":[{"rtsp_keys":"***","userPassword":"***"}]})");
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
      {"nothing but a parameter", "=pwd=", "=pwd=***"},
      {"JSON in a text", R"( { "a":["b:c@d"],"key":1})", R"({"a":["b:***@d"],"key":"***"})"},
      {"JSON in a text in JSON in a text", R"(["{\"token\":\"t\"}"])", R"(["{\"token\":\"***\"}"])"},
      {"broken JSON", R"({"key":"a:b@c")", R"({"key":***@c")"},
      {"JSON without secrets", R"({ "a": 1 })", R"({ "a": 1 })"},
      {"a port taken for a password", "[Lobby] 12:30, rtsp://host:554/me@x", "[Lobby] 12:30, rtsp://host:***@x"},
      {"no password", "me@example.org  http://me@host:80/ ", "me@example.org  http://me@host:80/ "},
  };
  for (const auto& [label, text, masked] : cases) EXPECT_EQ(JsonDump(text), JsonWrite(masked, true)) << label;
}

}  // namespace
