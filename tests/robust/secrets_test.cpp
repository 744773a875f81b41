/// Passwords and stream keys: in no log, message, listing or error, and in no file that others may read.

#include <sqlite3.h>
#include <sys/stat.h>

#include <regex>

#include "calls.h"
#include "qvjson.h"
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
  value["api_password"] = "canaryUnknown";
  value["source"]["url"] = kUrl;
  value["raw"] = kInner;
}

struct SecretsTest : ToolTest {
  /// Runs the command and looks for canaries in all that it says: in the output, and in the log and the errors, which
  /// have the cookie in one place, the line about a slave's status.
  void ExpectSilence(const std::string& command, int status = 0) const {
    const Result result = Run("--log-level 7 --log-file log " + command);
    EXPECT_EQ(result.status, status) << command << result.err;
    const std::string logged = result.err + support::ReadWholeFile(folder_ / "log");
    const std::regex cookie(R"((SaveSlaveStatus ZrInfo: .*)strCookie: \[canaryCookie\])");
    const std::string said = result.out + std::regex_replace(logged, cookie, "$1");
    const std::size_t found = said.find("canary");
    EXPECT_EQ(found, std::string::npos) << command << ": " << said.substr(found - std::min(found, 200UL), 300);
  }
  /// Every file below `root` that holds a canary must be its owner's alone, in a folder that is. @return how many
  static int CheckModes(const fs::path& root) {
    int found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const std::string content = support::ReadWholeFile(entry.path());
      if (content.find("canary") == std::string::npos) continue;
      ++found;
      EXPECT_EQ(entry.status().permissions(), fs::perms(0600)) << entry.path();
      EXPECT_EQ(fs::status(entry.path().parent_path()).permissions(), fs::perms(0700)) << entry.path();
    }
    return found;
  }
};

TEST_F(SecretsTest, ReachNobody) {
  const mode_t mask = umask(0);   // the caller's mask must not matter
  constexpr int kSlave = 424242;  // the folder of key files is shared by all tests
  const std::string zr = std::to_string(kSlave) + " ";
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
  Write("wrong", R"({"camera_info":[{"id":1,"password":{"canaryPassword":"canaryPassword"}}],
                     "POS_info":[{"id":1,"password":{"canaryPassword":"canaryPassword"}}],
                     "speaker_info":[{"id":"canaryPassword"}]})");
  Write("broken", R"({"camera_info":[{"id":1,"password":"canaryPassword","name":"x"},])");

  ExpectSilence("pair " + zr + "slave7-pair --model QVA-3216");
  // Whoever reads the database meanwhile keeps the files of its log in being.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "data/qvcms.db").c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM camera", nullptr, nullptr, nullptr), SQLITE_OK);
  ExpectSilence("update " + zr + "slave7-snapshot-1");
  ExpectSilence("status " + zr + "report");
  ExpectSilence("-o json status " + zr + "report");
  ExpectSilence("plan " + zr + "slave7-snapshot-2");
  ExpectSilence("update " + zr + "wrong --allow-removals", 65);
  ExpectSilence("update " + zr + "broken", 65);
  EXPECT_TRUE(fs::exists(folder_ / "data/qvcms.db-wal"));
  for (const auto& entry : fs::directory_iterator(folder_ / "data")) {
    EXPECT_TRUE(!entry.is_regular_file() || entry.status().permissions() == fs::perms(0600)) << entry.path();
  }
  EXPECT_GE(CheckModes(folder_ / "data"), 2) << "the database and its log hold the passwords";
  const fs::path keys = fs::path(RtspKeyFilePath(kSlave));
  EXPECT_NE(support::ReadWholeFile(keys).find("canaryKey"), std::string::npos) << keys;
  EXPECT_EQ(CheckModes(keys.parent_path()), 1);
  sqlite3_close(reader);

  const std::string refusal = Run("list teapot").err;
  const std::string kinds = refusal.substr(refusal.find(" are "), refusal.find('\n') - refusal.find(" are "));
  const std::regex name("[a-z-]+");
  const std::sregex_token_iterator first(kinds.begin() + 5, kinds.end(), name);
  EXPECT_GE(std::distance(first, {}), 21) << refusal;
  for (auto kind = first; kind != std::sregex_token_iterator(); ++kind) {
    ExpectSilence("list --wide " + kind->str());
    ExpectSilence("-o json list " + kind->str());
  }
  ExpectSilence("remove " + zr);
  EXPECT_FALSE(fs::exists(keys));
  EXPECT_EQ(fs::status(folder_ / "data").permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(folder_ / "log").permissions(), fs::perms(0600));
  umask(mask);
}

}  // namespace
}  // namespace qv::test
