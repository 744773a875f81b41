/// The built qvcmsd delivers to a real broker and to a socket, while they are killed.

#include <sys/mman.h>
#include <sys/un.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <random>

#include "brokerrunner.h"
#include "messages/outbox.h"

namespace qv::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// Messages that are on their way at most, and may come twice.
constexpr int kWindow = 2000;
constexpr int kSlaves = 200;

bool IsLong() { return std::getenv("QV_LONG_TESTS") != nullptr; }

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

/// Checks what comes: for each slave the numbers 1, 2, 3 ... in order, and repeats only of messages that may have been
/// on their way.
class Received {
 public:
  void Take(const std::string& text) {
    const double now = Now();
    const Json::Value message = json::ReadDocument(text, {});
    const int number = message["payload"]["n"].asInt();
    std::vector<int>& places = places_[message["zr"].asInt()];
    const std::lock_guard lock(mutex_);
    if (number == static_cast<int>(places.size()) + 1) {
      places.push_back(++count_);
      delays_.push_back(now - message["payload"]["at"].asDouble());
    } else if (number > static_cast<int>(places.size())) {
      faults_.push_back("missing before " + text);
    } else {
      ++repeated_;
      if (count_ - places[static_cast<std::size_t>(number - 1)] > kWindow)
        faults_.push_back("long since delivered: " + text);
    }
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
  std::map<int, std::vector<int>> places_;  ///< of each slave's messages among all that came
  std::atomic<int> count_ = 0, repeated_ = 0;
  std::mutex mutex_;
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
  /// Writes the next `count` messages about a slave with one commit.
  void Post(int zr, int count, const std::string& note = "") {
    const auto post = [&] {
      for (int i = 0; i < count; ++i) {
        Json::Value payload;
        payload["n"] = ++last_[zr];  // nobody else has this slave's turn
        payload["at"] = Now();
        payload["note"] = note;
        messages::Post(zr, messages::kMessageDaemon, "changed", payload);
      }
    };
    support::InUnit(true, post, zr);
  }
  /// Writes `count` messages from a process of its own, ten about a slave; each fifth commit is about several.
  int WriteAtRandom(unsigned seed, int count) {
    constexpr int kTogether = 10;
    std::mt19937 random(seed);
    const auto any_slave = [&] { return static_cast<int>(random() % kSlaves) + 1; };
    OpenOutbox();
    for (int commit = 1; count > 0; ++commit) {
      if (commit % 5 > 0) {
        Post(any_slave(), kTogether);
        count -= kTogether;
      } else {
        db::Group group;
        for (int slave = 0; slave < 3 && count > 0; ++slave) {
          try {
            Post(any_slave(), kTogether);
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
  /// The number of the last message about each slave, for all processes that write.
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
  kill(broker_, SIGUSR1);  // it keeps the subscription, which a kill would cost otherwise
  ASSERT_TRUE(Within(10, [&] { return std::filesystem::exists(folder_ / "mosquitto.db"); }));
  StartDelivery(ToBroker());
  const int kills = broker_kills + service_kills;
  for (int next = 1; next <= kills; ++next) {
    ASSERT_TRUE(Within(60, [&] { return received.count() >= next * (messages / (kills + 1)); }))
        << received.count() << " came, " << Waiting() << " wait\n"
        << Log();
    if (next % (kills / broker_kills) == 0) {
      // A broker that is killed forgets what it has acknowledged and not passed on, which is not what is tested.
      kill(service_, SIGSTOP);
      for (int before = -1; before != received.count();) {
        before = received.count();
        subscriber.AwaitAll();
      }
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
  EXPECT_THAT(Log(), HasSubstr("messages for msgd are delivered again, after"));
  EXPECT_THAT(Run("messages --set-aside").out, HasSubstr("\"set_aside\":\"Packet too large\""));
  EXPECT_EQ(Run("messages --retry").status, 0);
  EXPECT_TRUE(Within(10, [&] { return Run("messages --set-aside").out.find("\"attempts\":2") != std::string::npos; }))
      << Log();
}

/// A program that listens on a socket, and answers each line as `answer` says until it is stopped.
class Listener {
 public:
  Listener(const std::string& path, std::function<std::string(const std::string&)> answer)
      : answer_(std::move(answer)), socket_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address = {.sun_family = AF_UNIX, .sun_path = {}};
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    static_cast<void>(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address));
    listen(socket_, 5);
    thread_ = std::thread([this] { Run(); });
  }
  ~Listener() {
    shutdown(socket_, SHUT_RDWR);
    thread_.join();
    close(socket_);
  }

 private:
  void Run() {
    for (int peer = 0; (peer = accept(socket_, nullptr, nullptr)) >= 0; close(peer)) {
      std::string line;
      for (char letter = 0; read(peer, &letter, 1) == 1;) {
        if (letter != '\n') {
          line += letter;
          continue;
        }
        const std::string answer = answer_(std::exchange(line, "")) + '\n';
        if (write(peer, answer.data(), answer.size()) < 0) break;
      }
    }
  }
  const std::function<std::string(const std::string&)> answer_;
  const int socket_;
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
  StartBroker("allow_anonymous false\npassword_file users\ncertfile broker.pem\nkeyfile broker.key\n");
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
  StartDelivery("--keep-messages 3");
  ASSERT_TRUE(Within(10, [&] { return Waiting() == 3; }));
  EXPECT_TRUE(Within(5, [&] {
    return Log().find("nobody takes the messages for msgd (--deliver, qvcms messages); the oldest 2 are deleted") !=
           std::string::npos;
  })) << Log();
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

}  // namespace
}  // namespace qv::test
