/// Passwords and stream keys: in no log, message, listing or error, and in no file that others may read.

#include <sqlite3.h>
#include <sys/stat.h>

#include <regex>

#include "calls.h"
#include "qvjson.h"
#include "schema/kinds.h"
#include "tools/toolrunner.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "canaryPassword'\\u0022x";
constexpr const char* kUrl = "rtsp://admin:canaryUrl@192.0.2.7/1?password=canaryUrl&x=1";
constexpr const char* kInner = R"({"rtsp_key":"canaryInner"})";

/// Puts canaries in every place of `value` that keeps a secret.
void Plant(Json::Value& value) {
  if (value.isArray()) {
    for (Json::Value& inner : value) Plant(inner);
  }
  if (!value.isObject()) return;
  for (const std::string& name : value.getMemberNames()) {
    if (name == "password" || name == "encryption_password") value[name] = kPassword;
    if (name == "username" || name == "sip_account") value[name] = "canaryUser";
    if (name == "host") value[name] = kUrl;
    Plant(value[name]);
  }
  // Of a newer slave, in the entries of every section.
  if (!value.isMember("id") && !value.isMember("password")) return;
  for (const char* name : {"api_password", "session_cookie", "bearer", "snmp_community"}) value[name] = "canaryUnknown";
  value["source"]["url"] = kUrl;
  value["raw"] = kInner;
}

struct SecretsTest : ToolTest {
  SecretsTest() {
    for (const char* name : {"slave7-pair", "slave7-snapshot-1", "slave7-snapshot-2"}) {
      Json::Value document = support::Example(name);
      Plant(document);
      Write(name, JsonWrite(document, true));
    }
    Json::Value report = support::Example("slave7-status");
    report["cookie"] = "canaryCookie";
    for (Json::Value& camera : report["camera_info"]) {
      camera["rtsp_key"] = "canaryKey";
      camera["stream_profile1"]["url"] = kUrl;
      camera["stream_profile2"] = kInner;
    }
    Write("report", JsonWrite(report, true));
  }
  ~SecretsTest() override {
    Run("remove " + zr_);
    umask(mask_);
  }

  /// Runs the command and looks for canaries in its output, in the log and in the errors. The line about a slave's
  /// status has the cookie.
  void ExpectSilence(const std::string& command, int status = 0) const {
    const Result result = Run("--log-level 7 --log-file log " + command);
    EXPECT_EQ(result.status, status) << command << result.err;
    const std::string logged = result.err + support::ReadWholeFile(folder_ / "log");
    const std::regex cookie(R"((SaveSlaveStatus ZrInfo: .*)strCookie: \[canaryCookie\])");
    const std::string said = result.out + std::regex_replace(logged, cookie, "$1");
    const std::size_t found = said.find("canary");
    EXPECT_EQ(found, std::string::npos) << command << ": " << said.substr(found - std::min(found, 200UL), 300);
  }

  const support::KeyFiles no_other_test_;
  const mode_t mask_ = umask(0);  // the caller's mask must not matter
  const std::string zr_ = "424242";
  const fs::path keys_ = RtspKeyFilePath(424242);
};

TEST_F(SecretsTest, NoCommandShowsThem) {
  Write("wrong", R"({"camera_info":[{"id":1,"password":{"canaryPassword":"canaryPassword"}}],
                     "speaker_info":[{"id":"canaryPassword"}]})");
  Write("broken", R"({"camera_info":[{"id":1,"password":"canaryPassword","name":"x"},])");
  ExpectSilence("pair " + zr_ + " slave7-pair --model QVA-3216");
  ExpectSilence("update " + zr_ + " slave7-snapshot-1");
  ExpectSilence("-o json status " + zr_ + " report");
  ExpectSilence("plan " + zr_ + " slave7-snapshot-2");
  ExpectSilence("update " + zr_ + " wrong --allow-removals", 65);
  ExpectSilence("update " + zr_ + " broken", 65);
}

TEST_F(SecretsTest, NoListingShowsThem) {
  Run("pair " + zr_ + " slave7-pair --model QVA-3216");
  Run("status " + zr_ + " report");
  for (const schema::Kind& kind : schema::Kinds()) {
    if (kind.columns.empty()) continue;
    ExpectSilence("list --wide " + std::string(kind.name));
    ExpectSilence("-o json list " + std::string(kind.name));
  }
}

TEST_F(SecretsTest, OnlyTheOwnerReadsTheFiles) {
  SKIP_ON_POSTGRESQL("about the database's own files");
  Run("--log-file log pair " + zr_ + " slave7-pair --model QVA-3216");
  // A reader keeps the database's own log in being.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "data/qvcms.db").c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM camera", nullptr, nullptr, nullptr), SQLITE_OK);
  Run("update " + zr_ + " slave7-snapshot-1");
  Run("status " + zr_ + " report");
  std::vector<fs::path> made = {folder_ / "log", folder_ / "data", keys_, keys_.parent_path()};
  for (const auto& entry : fs::recursive_directory_iterator(folder_ / "data")) made.push_back(entry.path());
  EXPECT_THAT(made, testing::Contains(folder_ / "data/qvcms.db-wal"));
  for (const fs::path& path : made) {
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(fs::is_directory(path) ? 0700 : 0600)) << path;
  }
  sqlite3_close(reader);
}

}  // namespace
}  // namespace qv::test
