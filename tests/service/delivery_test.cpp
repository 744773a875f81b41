/// The built qvcmsd delivers to a real broker and to a socket, while they are killed.

#include <sys/mman.h>
#include <sys/un.h>

#include <atomic>
#include <deque>
#include <iostream>
#include <mutex>
#include <random>
#include <set>

#include "brokerrunner.h"
#include "messages/outbox.h"

namespace qv::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSlaves = 200;

bool IsLong() { return std::getenv("QV_LONG_TESTS") != nullptr; }

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

/// A receiver that must not act twice: it remembers the last messages by id and time, and skips those that it
/// remembers. Of the others, those about a slave must have the numbers 1, 2, 3 ... in order, and those about none each
/// number once.
class Received {
 public:
  void Take(const std::string& text) {
    constexpr int kWindow = 3000;  // messages that are on their way at most
    constexpr std::size_t kRemembered = 10'000;
    const double now = Now();
    const Json::Value message = json::ReadDocument(text, {});
    const std::lock_guard lock(mutex_);
    const std::string name = message["id"].asString() + ' ' + message["time"].asString();
    const auto [known, is_new] = places_.try_emplace(name, count_ + 1);
    if (!is_new) {
      ++repeated_;
      if (count_ - known->second > kWindow) faults_.push_back("long since delivered: " + text);
      return;
    }
    ++count_;
    names_.push_back(name);
    if (names_.size() > kRemembered) {
      places_.erase(names_.front());
      names_.pop_front();
    }
    const int zr = message["zr"].asInt();
    const int number = message["payload"]["n"].asInt();
    const bool is_next = zr == 0 ? about_none_.insert(number).second : number == ++last_[zr];
    if (!is_next) faults_.push_back("not the next one: " + text);
    delays_.push_back(now - message["payload"]["at"].asDouble());
  }
  int count() const { return count_; }
  int repeated() const { return repeated_; }
  std::vector<std::string> faults() {
    const std::lock_guard lock(mutex_);
    return faults_;
  }
  /// Of the messages that came once, from their writing to here, sorted.
  std::vector<double> delays() {
    const std::lock_guard lock(mutex_);
    std::sort(delays_.begin(), delays_.end());
    return delays_;
  }

 private:
  std::atomic<int> count_ = 0, repeated_ = 0;
  std::mutex mutex_;
  std::map<std::string, int> places_;  ///< of those that it remembers, among all that came
  std::deque<std::string> names_;
  std::map<int, int> last_;  ///< number about each slave
  std::set<int> about_none_;
  std::vector<std::string> faults_;
  std::vector<double> delays_;
};

struct DeliveryTest : BrokerTest {
  ~DeliveryTest() override {
    db::Close();
    munmap(last_, kSize);
  }
  std::string ToBroker() const { return "--deliver '*=mqtt://" + Broker() + "'"; }

  void OpenOutbox() const { db::Open(folder_ / "data", support::OptionsFor(folder_ / "data")); }
  /// Writes the next `count` messages in the turn of a slave, with one commit.
  /// @param about_it  the first of them; the others are about none
  void Post(int zr, int count, int about_it, const std::string& note = "") {
    const auto post = [&] {
      for (int i = 0; i < count; ++i) {
        const int about = i < about_it ? zr : 0;
        Json::Value payload;
        payload["n"] = ++std::atomic_ref(last_[about]);
        payload["at"] = Now();
        payload["note"] = note;
        messages::Post(about, messages::kMessageDaemon, "changed", payload);
      }
    };
    support::InUnit(true, post, zr);
  }
  void Post(int zr, int count, const std::string& note = "") { Post(zr, count, count, note); }
  /// Writes `count` messages from a process of its own, ten in a slave's turn; each fifth commit is about several.
  int WriteAtRandom(unsigned seed, int count) {
    constexpr int kTogether = 10, kAboutSlave = 7;
    std::mt19937 random(seed);
    const auto any_slave = [&] { return static_cast<int>(random() % kSlaves) + 1; };
    OpenOutbox();
    for (int commit = 1; count > 0; ++commit) {
      if (commit % 5 > 0) {
        Post(any_slave(), kTogether, kAboutSlave);
        count -= kTogether;
      } else {
        db::Group group;
        for (int slave = 0; slave < 3 && count > 0; ++slave) {
          try {
            Post(any_slave(), kTogether, kAboutSlave);
            count -= kTogether;
          } catch (const db::Error& error) {
            if (error.kind() != db::Error::Kind::Busy) throw;  // another writer has that slave's turn
          }
        }
        group.Commit();
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    db::Close();
    return 0;
  }
  int Waiting() const {
    return std::stoi(support::QueryFolder(folder_ / "data", "SELECT count(*) FROM message WHERE set_aside=''")[0]);
  }

  static constexpr std::size_t kSize = (kSlaves + 1) * sizeof(int);
  /// The number of the last message about each slave and about none, for all processes that write.
  int* const last_ = static_cast<int*>(mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
};

TEST_F(DeliveryTest, EachMessageComesInOrderAlthoughBrokerAndServiceAreKilled) {
  constexpr int kWriters = 4;
  const int messages = IsLong() ? 100'000 : 4'000;
  const int broker_kills = IsLong() ? 10 : 2;
  const int service_kills = IsLong() ? 50 : 4;
  OpenOutbox();
  db::Close();
  std::vector<pid_t> writers;
  for (unsigned writer = 0; writer < kWriters; ++writer) {
    writers.push_back(support::StartChild([&] { return WriteAtRandom(writer, messages / kWriters); }));
  }
  StartBroker();
  Received received;
  Subscriber subscriber(port_, "qvcms/outbox/#", [&](const auto&, const auto& text) { received.Take(text); });
  ASSERT_TRUE(Within(10, [&] { return subscriber.is_ready(); })) << support::ReadWholeFile(folder_ / "broker.log");
  SaveBroker();
  StartDelivery(ToBroker());
  const int kills = broker_kills + service_kills;
  for (int next = 1; next <= kills; ++next) {
    ASSERT_TRUE(Within(60, [&] { return received.count() >= next * (messages / (kills + 1)); }))
        << received.count() << " came, " << Waiting() << " wait\n"
        << Log();
    const int broker_kill = next % (kills / broker_kills) == 0 ? next / (kills / broker_kills) : 0;
    if (broker_kill % 2 == 1) {  // in the middle of it; it saves what it has acknowledged
      KillBroker(SIGTERM);
      StartBroker();
    } else if (broker_kill > 0) {
      // A broker that is killed forgets what it has acknowledged and not passed on, which is not what is tested.
      kill(service_, SIGSTOP);
      for (int before = -1; before != received.count();) {
        before = received.count();
        ASSERT_TRUE(subscriber.AwaitAll());
      }
      SaveBroker();
      KillBroker();
      StartBroker();
      kill(service_, SIGCONT);
    } else {
      Stop(SIGKILL);
      StartDelivery(ToBroker());
    }
  }
  for (const pid_t writer : writers) EXPECT_EQ(support::EndOf(writer), 0);
  EXPECT_TRUE(Within(60, [&] { return received.count() == messages && Waiting() == 0; }))
      << received.count() << " came, " << Waiting() << " wait\n"
      << Log();
  EXPECT_THAT(received.faults(), testing::IsEmpty());
  EXPECT_EQ(Stop(), 0);
  std::cout << received.count() << " messages, " << received.repeated() << " repeats\n";
}

TEST_F(DeliveryTest, WhatTheBrokerRefusesIsSetAsideAndHoldsUpNothing) {
  OpenOutbox();
  Post(1, 1, std::string(6000, 'x'));  // larger than the broker takes
  Post(2, 1);
  StartDelivery(ToBroker());
  ASSERT_TRUE(Within(10, [&] { return Log().find("cannot be delivered to mqtt://") != std::string::npos; })) << Log();
  StartBroker();
  EXPECT_TRUE(Within(20, [&] { return Waiting() == 0; })) << Log();
  EXPECT_THAT(Run("messages --set-aside").out, HasSubstr("\"set_aside\":\"Packet too large\""));
  EXPECT_TRUE(Within(10, [&] { return Log().find("msgd are delivered again, after") != std::string::npos; })) << Log();
}

TEST_F(DeliveryTest, WhatWasRefusedIsTriedThreeTimesAndThenWhenSomebodyAsks) {
  OpenOutbox();
  for (const int zr : {1, 2}) Post(zr, 1, std::string(6000, 'x'));  // larger than the broker takes
  support::ExecuteInFolder(folder_ / "data",
                           "UPDATE message SET set_aside='before',attempts=CASE zr_id WHEN 1 THEN 2 ELSE 3 END");
  StartBroker();
  StartDelivery(ToBroker());
  const auto are_refused = [&](const std::vector<std::string>& messages) {
    return Within(10, [&] {
      return support::QueryFolder(folder_ / "data", "SELECT attempts,set_aside FROM message ORDER BY id") == messages;
    });
  };
  EXPECT_TRUE(are_refused({"3|before", "3|Packet too large"})) << Log();
  EXPECT_EQ(Run("messages --retry").status, 0);
  EXPECT_TRUE(are_refused({"4|Packet too large", "4|Packet too large"})) << Log();
}

TEST_F(DeliveryTest, EachTargetGoesWhereItsOptionSaysAndTheOthersWhereTheStarSays) {
  OpenOutbox();
  const auto post = [](const char* target) {
    support::InUnit(true, [&] { messages::Post(1, target, "changed", Json::Value()); });
  };
  std::mutex mutex;
  std::set<std::string> topics;
  StartBroker();
  const Subscriber subscriber(port_, "#", [&](const std::string& topic, const auto&) {
    const std::lock_guard lock(mutex);
    topics.insert(topic);
  });
  ASSERT_TRUE(Within(10, [&] { return subscriber.is_ready(); }));
  const auto come = [&](const std::set<std::string>& expected) {
    return Within(10, [&] {
      const std::lock_guard lock(mutex);
      return topics == expected;
    });
  };
  for (const char* target : {"msgd", "client"}) post(target);
  const std::string url = "mqtt://" + Broker();
  StartDelivery("--deliver 'msgd=" + url + "/named' --deliver '*=" + url + "/others'");
  EXPECT_TRUE(come({"named/outbox/msgd/1", "others/outbox/client/1"})) << Log();
  post("hostd");
  EXPECT_TRUE(come({"named/outbox/msgd/1", "others/outbox/client/1", "others/outbox/hostd/1"})) << Log();
}

/// A program that listens on a socket, and answers each line as `answer` says until it is stopped. Without an answer it
/// closes the connection.
class Listener {
 public:
  using Answer = std::function<std::string(const std::string&)>;
  /// @param answers_once  it closes each connection behind its first answer
  Listener(const std::string& path, Answer answer, bool answers_once = false)
      : answer_(std::move(answer)), answers_once_(answers_once), socket_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address = {.sun_family = AF_UNIX, .sun_path = {}};
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    static_cast<void>(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address));
    listen(socket_, 5);
    thread_ = std::thread([this] { Run(); });
  }
  ~Listener() {
    for (const int end : {socket_, peer_.load()}) shutdown(end, SHUT_RDWR);
    thread_.join();
    close(socket_);
  }

 private:
  void Run() {
    for (; (peer_ = accept(socket_, nullptr, nullptr)) >= 0; close(peer_)) {
      std::string line;
      for (char letter = 0; read(peer_, &letter, 1) == 1;) {
        if (letter != '\n') {
          line += letter;
          continue;
        }
        const std::string answer = answer_(std::exchange(line, "")) + '\n';
        if (answer == "\n" || write(peer_, answer.data(), answer.size()) < 0 || answers_once_) break;
      }
    }
  }
  const Answer answer_;
  const bool answers_once_;
  const int socket_;
  std::atomic<int> peer_ = -1;
  std::thread thread_;
};

TEST_F(DeliveryTest, AnotherProcessTakesOverWhenTheOneThatDeliversDies) {
  OpenOutbox();
  std::mutex mutex;
  std::string taken;
  const Listener listener(folder_ / "socket", [&](const std::string& line) {
    if (line.find("\"note\":\"bad\"") != std::string::npos) return "not understood";
    const std::lock_guard lock(mutex);
    taken += json::ReadDocument(line, {})["payload"]["n"].asString() + ' ';
    return "ok";
  });
  const auto is_taken = [&](const std::string& numbers) {
    const std::lock_guard lock(mutex);
    return taken == numbers && Waiting() == 0;
  };
  const std::string to_socket = "--deliver msgd=unix:socket";
  StartDelivery(to_socket);
  Post(1, 3);
  EXPECT_TRUE(Within(10, [&] { return is_taken("1 2 3 "); })) << Log();
  pid_t first = std::exchange(service_, 0);
  StartDelivery(to_socket);
  Post(1, 1, "bad");
  Post(1, 3);
  EXPECT_TRUE(Within(10, [&] { return is_taken("1 2 3 5 6 7 "); })) << Log();
  EXPECT_THAT(Run("messages --set-aside").out, HasSubstr("\"set_aside\":\"refused: not understood\""));
  kill(first, SIGKILL);
  support::EndOf(first);
  Post(1, 3);
  EXPECT_TRUE(Within(10, [&] { return is_taken("1 2 3 5 6 7 8 9 10 "); })) << Log();
  EXPECT_EQ(Stop(), 0);
}

TEST_F(DeliveryTest, AMessageIsToBlameForALostConnectionOnlyIfOthersAreTaken) {
  OpenOutbox();
  const auto post = [&](const char* target, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) {
      support::InUnit(true, [&] { messages::Post(1, target, "changed", Json::Value(note)); });
    }
  };
  std::mutex mutex;
  std::string taken, taken_once;
  std::atomic<int> lost = 0;
  const auto take = [&](std::string& all, const std::string& line) {
    const std::lock_guard lock(mutex);
    all += json::ReadDocument(line, {})["payload"].asString() + ' ';
    return "ok";
  };
  const Listener dies_of_one(folder_ / "dies-of-one", [&](const std::string& line) {
    return line.find("poison") != std::string::npos ? "" : take(taken, line);
  });
  const Listener dies_of_all(folder_ / "dies-of-all", [&](const std::string&) {
    ++lost;
    return "";
  });
  const Listener goes(
      folder_ / "goes", [&](const std::string& line) { return take(taken_once, line); }, true);
  post("msgd", {"a", "poison", "b", "c"});
  post("hostd", {"d", "e"});
  post("client", {"f", "g", "h"});
  StartDelivery("--deliver msgd=unix:dies-of-one --deliver hostd=unix:dies-of-all --deliver client=unix:goes");
  EXPECT_TRUE(Within(20, [&] { return Waiting() == 2 && lost >= 5; })) << Waiting() << " wait\n" << Log();
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(taken, "a b c ");
  EXPECT_EQ(taken_once, "f g h ");
  const std::string set_aside = Run("messages --set-aside").out;
  EXPECT_EQ(std::count(set_aside.begin(), set_aside.end(), '\n'), 1) << set_aside;
  EXPECT_THAT(set_aside, testing::AllOf(HasSubstr("poison"), HasSubstr("the connection is lost whenever it is sent")));
}

TEST_F(DeliveryTest, WhatCannotBeDeletedIsNotSentAgain) {
  OpenOutbox();
  Post(1, 3);
  std::atomic<int> taken = 0;
  const Listener listener(folder_ / "socket", [&](const std::string&) {
    ++taken;
    return "ok";
  });
  support::ExecuteInFolder(folder_ / "data",
                           support::RefusingTrigger("refuse", "DELETE", "message", "OLD.command='changed'"));
  StartDelivery("--deliver msgd=unix:socket");
  EXPECT_TRUE(Within(10, [&] { return Log().find("in the outbox cannot be used: ") != std::string::npos; })) << Log();
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(Waiting(), 3);
  support::ExecuteInFolder(folder_ / "data", "UPDATE message SET command='may go'");
  EXPECT_TRUE(Within(10, [&] { return Waiting() == 0; })) << Log();
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(taken, 3);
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
      {"=mqtt://broker", "TARGET=URL is expected"},
      {"msgd=http://u:s3cret@broker", "begins with mqtt://, mqtts:// or unix:"},
      {"msgd=unix:a' --deliver 'msgd=unix:b", "the target msgd is named twice"},
      {"msgd=unix:", "begins with mqtt://, mqtts:// or unix:"},
      {"msgd=mqtt://u:s3cret@", "names no host"},
      {"msgd=mqtt://u:s3cret@broker:0", "a number from 1 to 65535"},
      {"msgd=mqtt://u:s3cret@broker:65536", "a number from 1 to 65535"},
      {"msgd=mqtt://u:s3cret@broker:1883x", "a number from 1 to 65535"},
      {"msgd=mqtt://u:s3cret%4@broker", "two hexadecimal digits"},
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
  EXPECT_TRUE(Within(10, [&] { return Waiting() == 5; })) << Waiting();
  const std::string nobody = "nobody takes the messages for ", how = " (--deliver, qvcms messages)";
  for (const std::string& line :
       {nobody + "msgd" + how + "; the oldest 2 are deleted", nobody + "hostd" + how + "; the oldest 1 are deleted",
        nobody + "client" + how + '\n'}) {
    EXPECT_TRUE(Within(5, [&] { return Log().find(line) != std::string::npos; })) << line << Log();
  }
  EXPECT_THAT(Log(), Not(HasSubstr(nobody + "cms-host")));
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

/// Measures, and is no part of the quick tests.
struct DeliveryLongTest : DeliveryTest {};

TEST_F(DeliveryLongTest, AMessageIsThereSoonAfterItsCommit) {
  constexpr int kMessages = 10'000;
  StartBroker();
  OpenOutbox();
  Received received;
  const Subscriber subscriber(port_, "qvcms/outbox/#", [&](const auto&, const auto& text) { received.Take(text); });
  StartDelivery(ToBroker());
  ASSERT_TRUE(Within(10, [&] { return subscriber.is_ready(); }));
  std::this_thread::sleep_for(milliseconds(1000));
  const auto start = Clock::now();
  for (int i = 0; i < kMessages; ++i) {
    std::this_thread::sleep_until(start + i * milliseconds(2));
    Post(i % kSlaves + 1, 1);
  }
  ASSERT_TRUE(Within(30, [&] { return received.count() == kMessages; })) << Log();
  const std::vector<double> delays = received.delays();
  const double p99 = delays[kMessages * 99 / 100];
  std::cout << "from writing to receipt: p50 " << delays[kMessages / 2] << " ms, p99 " << p99 << " ms, longest "
            << delays.back() << " ms\n";
  EXPECT_LT(p99, 50);
}

TEST_F(DeliveryLongTest, MessagesThatWaitComeAsFastAsLinesOfAFileThatMosquittoPubSends) {
  constexpr int kMessages = 60'000;  // mosquitto_pub loses some of more than 65,535
  constexpr int kRounds = 5;
  OpenOutbox();
  StartBroker("allow_anonymous true\nmax_inflight_messages 20\n");  // as it is installed
  std::atomic<int> count = 0;
  const Subscriber subscriber(port_, "qvcms/outbox/#", [&](const auto&, const auto&) { ++count; });
  ASSERT_TRUE(Within(10, [&] { return subscriber.is_ready(); }));
  const auto seconds_until_all_came = [&](const std::string& command) {
    count = 0;
    const auto start = Clock::now();
    Launch(command);
    while (count < kMessages) std::this_thread::sleep_for(milliseconds(1));
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> of_file, of_outbox;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kMessages / 100; ++i) Post(i % kSlaves + 1, 100);
    ASSERT_EQ(Run("messages > lines").status, 0);
    of_file.push_back(seconds_until_all_came("mosquitto_pub -p " + std::to_string(port_) +
                                             " -q 1 -V 5 -t qvcms/outbox/msgd/1 -l < lines"));
    EXPECT_EQ(support::EndOf(std::exchange(service_, 0)), 0);
    of_outbox.push_back(
        seconds_until_all_came("'" QVCMSD_PATH "' --data-dir data --listen none --log-file log " + ToBroker()));
    EXPECT_TRUE(Within(10, [&] { return Waiting() == 0; }));
    EXPECT_EQ(Stop(), 0);
  }
  std::sort(of_file.begin(), of_file.end());
  std::sort(of_outbox.begin(), of_outbox.end());
  std::cout << kMessages << " messages: " << of_outbox[kRounds / 2] << " s, by mosquitto_pub " << of_file[kRounds / 2]
            << " s (medians of " << kRounds << ")\n";
  EXPECT_LE(of_outbox[kRounds / 2], of_file[kRounds / 2]);
}

}  // namespace
}  // namespace qv::test
