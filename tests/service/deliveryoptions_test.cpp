/// Where the built qvcmsd delivers to, and what becomes of messages that nobody takes.

#include "deliveryrunner.h"

namespace qv::test {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST_F(DeliveryTest, WhatTheBrokerRefusesHoldsUpNothingAndIsTriedThreeTimesAndWhenSomebodyAsks) {
  OpenOutbox();
  for (const int zr : {1, 2}) Post(zr, 1, std::string(6000, 'x'));  // larger than the broker takes
  support::ExecuteInFolder(folder_ / "data",
                           "UPDATE message SET set_aside='before',attempts=CASE zr_id WHEN 1 THEN 2 ELSE 3 END");
  StartDelivery(ToBroker());
  ASSERT_TRUE(Within(10, [&] { return Log().find("cannot be delivered to mqtt://") != std::string::npos; })) << Log();
  Post(3, 1);
  StartBroker();
  const auto are_left = [&](const std::vector<std::string>& messages) {
    return Within(10, [&] {
      return support::QueryFolder(folder_ / "data", "SELECT attempts,set_aside FROM message ORDER BY id") == messages;
    });
  };
  EXPECT_TRUE(are_left({"3|before", "3|Packet too large"})) << Log();
  EXPECT_EQ(Run("messages --retry").status, 0);
  EXPECT_TRUE(are_left({"4|Packet too large", "4|Packet too large"})) << Log();
  EXPECT_TRUE(Within(10, [&] { return Log().find("msgd are delivered again, after") != std::string::npos; })) << Log();
}

TEST_F(DeliveryTest, ATargetGoesWhereItsOptionSaysAndAllOthersWhereTheStarSays) {
  OpenOutbox();
  StartBroker();
  Post(1, 1);
  StartDelivery("--deliver msgd=unix:away " + ToBroker());
  for (const char* other : {"client", "hostd"}) {
    support::InUnit(true, [&] { messages::Post(1, other, "changed", Json::Value()); });
    EXPECT_TRUE(Within(10, [&] { return Run("messages").out.find(other) == std::string::npos; })) << Log();
  }
  EXPECT_EQ(Waiting(), 1) << "the one for msgd";
}

TEST_F(DeliveryTest, OnlyAKnownBrokerTakesMessagesAndOnlyFromAKnownUser) {
  const auto certificate = [&](const std::string& name, const std::string& signed_by) {
    Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " + name +
          ".key -out " + name + ".pem -subj /CN=" + name + ' ' + signed_by);
  };
  certificate("ca", "");
  certificate("stranger", "");
  certificate("broker", "-CA ca.pem -CAkey ca.key -addext subjectAltName=DNS:localhost");
  ASSERT_EQ(Shell("mosquitto_passwd -b -c users host s3cret").status, 0);
  Write("password", "s3cret\n");
  Write("wrong", "s4cret\n");
  Write("topics", "user host\ntopic readwrite qvcms/#\n");
  StartBroker("allow_anonymous false\npassword_file users\nacl_file topics\ncertfile broker.pem\nkeyfile broker.key\n");
  OpenOutbox();
  const std::string at = "@localhost:" + std::to_string(port_);
  struct Case {
    std::string url;
    std::string complaint;  ///< empty: the message is delivered
  };
  for (const auto& [url, complaint] : std::vector<Case>{
           {"mqtts://host:s3cret" + at + "?ca=ca.pem", ""},
           {"mqtts://host" + at + "?ca=ca.pem&password-file=password", ""},
           {"mqtts://host:%733cret" + at + "?ca=ca.pem", ""},
           {"mqtts://host" + at + "?ca=ca.pem&password-file=wrong", "it refuses the connection: Not authorized"},
           {"mqtts://host:s3cret" + at + "/elsewhere?ca=ca.pem", "it takes no message: Not authorized"},
           {"mqtts://" + Broker() + "?ca=ca.pem", "certificate"},
           {"mqtts://host:s3cret" + at + "?ca=stranger.pem", "certificate"},
           {"mqtts://host:s3cret" + at, "certificate"},
           {"mqtts://host:s3cret" + at + "?ca=missing.pem", "a file of its URL cannot be used"},
           {"mqtt://host:s3cret" + at, "the connection is lost"}}) {
    std::filesystem::remove(folder_ / "log");
    if (Waiting() == 0) Post(1, 1);
    StartDelivery("--deliver '*=" + url + '\'');
    EXPECT_TRUE(Within(5,
                       [&, expected = complaint] {
                         return expected.empty() ? Waiting() == 0 : Log().find(expected) != std::string::npos;
                       }))
        << url << '\n'
        << Log();
    const std::string command = support::ReadWholeFile("/proc/" + std::to_string(service_) + "/cmdline");
    for (const std::string& text : {command, Log(), Errors()}) EXPECT_THAT(text, Not(HasSubstr("3cret")));
    EXPECT_EQ(Stop(), 0) << url;
  }
}

TEST_F(DeliveryTest, AWrongUrlIsRefusedWithItsFaultAndWithoutItsPassword) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mqtt://broker", "TARGET=URL is expected"},
      {"msgd=http://u:s3cret@broker", "begins with mqtt://, mqtts:// or unix:"},
      {"msgd=unix:a' --deliver 'msgd=unix:b", "the target msgd is named twice"},
      {"msgd=unix:", "begins with mqtt://, mqtts:// or unix:"},
      {"msgd=mqtt://u:s3cret@", "names no host"},
      {"msgd=mqtt://u:s3cret@broker:65536", "a number from 1 to 65535"},
      {"msgd=mqtt://u:s3cret%zz@broker", "two hexadecimal digits"},
      {"msgd=mqtt://u:s3cret@broker/a/%23", "no + and no #"},
      {"msgd=mqtts://u:s3cret@broker?cert=a", "the parameters ca, certificate, key and password-file"},
      {"msgd=mqtts://u:s3cret@broker?certificate=a", "a certificate needs its key"},
      {"msgd=mqtts://broker?password-file=missing", "the password cannot be read from missing"}};
  for (const auto& [url, fault] : cases) {
    const Result result = Shell("'" QVCMSD_PATH "' --listen none --deliver '" + url + '\'');
    EXPECT_EQ(result.status, 64) << url;
    EXPECT_THAT(result.err, testing::AllOf(HasSubstr(fault), Not(HasSubstr("s3cret")))) << url;
  }
}

TEST_F(DeliveryTest, WhatNobodyTakesGoesWhenThereIsTooMuchOfIt) {
  OpenOutbox();
  Post(1, 5);
  support::InUnit(true, [] {
    for (const char* target : {"client", "cms-host", "hostd"}) messages::Post(1, target, "changed", Json::Value());
  });
  support::ExecuteInFolder(folder_ / "data",
                           "UPDATE message SET created=created-3*86400000 WHERE target IN ('cms-host','hostd');"
                           "UPDATE message SET created=created-11*60000 WHERE target='client'");
  StartDelivery("--deliver cms-host=unix:away");
  ASSERT_TRUE(Within(10, [&] { return Log().find("cannot be delivered") != std::string::npos; }));
  const pid_t other = std::exchange(service_, 0);
  StartDelivery("--keep-messages 3 --keep-messages-for 2");
  EXPECT_TRUE(Within(10, [&] { return Log().find("deleted: the oldest 2\n") != std::string::npos; })) << Log();
  EXPECT_EQ(Waiting(), 5);
  EXPECT_THAT(Log(), HasSubstr("for hostd (--deliver, qvcms messages); deleted: the oldest 1\n"));
  EXPECT_THAT(Log(), HasSubstr("nobody takes the messages for client (--deliver, qvcms messages)\n"));
  EXPECT_THAT(Log(), Not(HasSubstr("messages for cms-host (")));
  EXPECT_EQ(Stop(), 0);
  service_ = other;
}

TEST_F(DeliveryTest, WithoutABellMessagesAreFoundWithinASecond) {
  SKIP_ON_POSTGRESQL("the bell is no file");
  OpenOutbox();
  std::filesystem::create_directory(folder_ / "data/outbox.bell");
  StartBroker();
  StartDelivery(ToBroker());
  for (int round = 0; round < 2; ++round) {
    Post(1, 1);
    EXPECT_TRUE(Within(5, [&] { return Waiting() == 0; })) << Log();
  }
}

}  // namespace
}  // namespace qv::test
