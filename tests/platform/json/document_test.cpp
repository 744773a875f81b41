#include "json/document.h"

#include <gmock/gmock.h>
#include <json/reader.h>

#include <regex>
#include <sstream>

#include "qvjson.h"

namespace {

using qv::json::DocumentError;
using qv::json::ReadDocument;

/// What reading `text` says: the value as text, or the error with its place.
std::string Read(const std::string& text, const qv::json::ReadLimits& limits = {}) {
  try {
    return JsonWrite(ReadDocument(text, limits), true);
  } catch (const DocumentError& error) {
    return std::to_string(error.line()) + ':' + std::to_string(error.column()) + ' ' + error.reason();
  }
}

TEST(Document, IsReadOrRefusedWithItsPlace) {
  const std::pair<std::string, const char*> cases[] = {
      {" {\"b\":[1,-2,1.0,true,null,\"x\"],\"a\":{}}\r\n", R"({"a":{},"b":[1,-2,1.0,true,null,"x"]})"},
      {"\"\\u0041\\ud83d\\udeaa\\/\\n\"", "\"A\U0001F6AA/\\n\""},
      {"{\"a\\u0000b\":\"\\u0000\"}", R"({"a\u0000b":"\u0000"})"},
      {"[9223372036854775807,-9223372036854775808,18446744073709551615]",
       "[9223372036854775807,-9223372036854775808,18446744073709551615]"},
      {"[18446744073709551616,-9223372036854775809,0.1,1e-400]",
       "[18446744073709551616.0,-9223372036854775808.0,0.1,0.0]"},
      // Numbers
      {"{\"a\":1,\n \"b\": 1e400}", "2:7 the number 1e400 is too large"},
      {"[18446744073709551616,01]", "1:23 a number begins with 0"},
      {"{\"1234567890123456789012\":\"\\\"1234567890123456789012\",\"a\":-1234567890123456789012}",
       R"({"1234567890123456789012":"\"1234567890123456789012","a":-1234567890123456774144.0})"},
      {"1e+", "1:1 the document ends early: a number lacks a digit"},
      // Structure
      {"{\"a\":1", "1:7 the document ends early: ',' or '}' is expected"},
      {"[1,]", "1:4 a value is expected"},
      {"[]\n\r\n\r ]", "4:2 there is text after the document"},
      {"{\"a\" 1}", "1:6 ':' is expected"},
      {"{\"\xC3\xBC\":tru}", "1:6 a value is expected"},
      {std::string("[]\0", 3), "1:3 there is text after the document"},
      // Members
      {"{\"a\":1,\n\"b\":{\"c\":1,\"c\":2}}", "2:12 the member 'c' is given twice"},
      {"{\"a\":1,\"\\u0061\":1}", "1:8 the member 'a' is given twice"},
      // Strings
      {"[\"a\tb\"]", "1:4 a control character in a string is not escaped"},
      {"[\"ab]", "1:2 the document ends early: a string is not closed"},
      {"[\"\\x\"]", "1:3 an unknown escape in a string"},
      {"[\"\\ud800\"]", "1:3 half of a surrogate pair in a string"},
      // Bytes
      {"\xEF\xBB\xBF{}", "1:1 begins with a byte order mark"},
      {"[\"\xC3\xBC\",\n\"\xE9\x96\x80\xFF\"]", "2:3 not UTF-8"},
      {"[\"\xED\xA0\x80\"]", "1:3 not UTF-8"},
  };
  for (const auto& [text, result] : cases) EXPECT_EQ(Read(text), result) << text;
}

TEST(Document, IsLimitedInDepthAndSize) {
  EXPECT_EQ(Read("[[1],{}]", {.depth = 2}), "[[1],{}]");
  EXPECT_EQ(Read("[[1],[[]]]", {.depth = 2}), "1:7 nested deeper than 2 levels");
  EXPECT_EQ(Read("[[18446744073709551616]]", {.depth = 2}), "[[18446744073709551616.0]]");
  const std::string opening(qv::json::kMaxDepth, '[');
  const std::string closing(qv::json::kMaxDepth, ']');
  const qv::json::ReadLimits no_limit = {.depth = 1'000'000};
  EXPECT_EQ(Read(opening + closing, no_limit), opening + closing);
  const Json::Value deepest = ReadDocument(opening + closing, no_limit);
  EXPECT_TRUE(QVJson::CheckEqual(deepest, deepest));
  EXPECT_EQ(Read(std::string(100000, '['), no_limit), "1:1001 nested deeper than 1000 levels");
  EXPECT_THAT(Read(opening + std::string(30, '7') + closing, no_limit), testing::HasSubstr("[7.777777777777778e+29]"));

  EXPECT_EQ(Read("[1]", {.size = 3}), "[1]");
  EXPECT_EQ(Read("[1] ", {.size = 3}), "0:0 larger than 3 bytes");
}

/// Rows of a list take a path of their own from the second of a shape on.
TEST(Document, RowsReadAsTheyAreWhateverTheShapeOfTheirNeighbours) {
  const std::string rows =
      R"({"name":"row #","id":#,"zone":null,"address":{"port":#,"host":"h","b":1,"a":2},"is_on":true},
      {"id":#,"name":"other order","zone":[1,2],"is_on":0.5},{"id":#,"name":"one more","zone":{},"is_on":0.5,"a":#},)";
  std::string text = "[";
  for (const char* id : {"0", "1", "2", "3"}) text += std::regex_replace(rows, std::regex("#"), id);
  text += "{}]";
  Json::Value expected;
  std::istringstream(text) >> expected;
  EXPECT_EQ(Read(text), JsonWrite(expected, true));

  const std::string row = R"({"a":1,"b":2,"c":3,"d":4},)";
  EXPECT_EQ(Read('[' + row + row + R"({"a":1,"b":2,"c":3,"a":4}])"), "1:73 the member 'a' is given twice");
}

Json::Value Parse(const std::string& text) { return qv::json::ReadDocument(text, {}); }

TEST(CheckEqual, ComparesWhatTheDatabaseKeeps) {
  const Json::Value equal = Parse(R"([
      [null, null], [{"a":null,"b":1}, {"b":1}], [{"a":null}, {"b":null}],
      [{"a":{"b":[1]}}, {"a":{"b":[1.0],"c":null}}], [1, 1.0], [0, -0.0],
      [18446744073709551615, 18446744073709551615], [9223372036854775808, 9223372036854775808.0],
      [-9223372036854775808, -9223372036854775808.0], [0.1, 0.10000000149011612], [true, 1], [true, 1.0],
      [false, 0], [false, -0.0], [{"on":true,"real":0.1}, {"on":1,"real":0.10000000149011612}]])");
  const Json::Value different = Parse(R"([
      [null, 0], [null, ""], [{"a":1}, {"b":1}], [{"a":0}, {}], [9007199254740993, 9007199254740992.0],
      [18446744073709551615, -1], [18446744073709551615, 18446744073709551616.0], [0.1, 0.10000000000000002],
      [1e300, 1e301], [true, 0], [true, 7], [true, 0.5], [false, null], [true, false], [true, "1"], [5, "5"],
      [[true], [1]], [{"a":{"b":true}}, {"a":{"b":1}}], [{"a":[0.1]}, {"a":[0.10000000149011612]}],
      ["a\u0000b", "a\u0000c"], ["a", "A"], [[1,2], [2,1]], [[1], [1,null]], [[], {}], [[1], 1]])");
  for (const Json::Value* const pairs : {&equal, &different}) {
    for (const Json::Value& pair : *pairs) {
      EXPECT_EQ(QVJson::CheckEqual(pair[0], pair[1]), pairs == &equal) << JsonWrite(pair, true);
      EXPECT_EQ(QVJson::CheckEqual(pair[1], pair[0]), pairs == &equal) << JsonWrite(pair, true);
    }
  }
}

TEST(JsonWrite, ReadsBackAsTheSameValueOfTheSameType) {
  const Json::Value value = Parse(R"({"empty":[[],{}],"flags":[true,false,null],
      "numbers":[0,-1,18446744073709551615,-9223372036854775808,1.0,-0.0,0.1,1e300,5e-324,123456789012.5],
      "text":"\u0001\b\f\n\r\t\"\\/\u007F Tür 🚪"})");
  for (const bool compact : {true, false}) {
    const std::string text = JsonWrite(value, compact);
    EXPECT_EQ(Parse(text), value) << text;
    EXPECT_EQ(JsonWrite(Parse(text), compact), text);
  }
}

TEST(JsonDump, HidesSecretsAtEveryLevel) {
  EXPECT_EQ(JsonDump(Parse(R"({"id":1,"Key":"k","list":[{"rtsp_keys":{"a":1},"userPassword":null}],"keyframe":2})")),
            R"({"Key":"***","id":1,"keyframe":2,"list":[{"rtsp_keys":"***","userPassword":"***"}]})");
  EXPECT_EQ(
      JsonDump(Parse(R"({"anti_passback":1,"bypass":2,"passenger_count":3,"pass":4,"smtp_pass":5,"userPass":6})")),
      R"({"anti_passback":1,"bypass":2,"pass":"***","passenger_count":3,"smtp_pass":"***","userPass":"***"})");
  const std::pair<const char*, const char*> texts[] = {
      {"rtsp://admin:p:a/s@s@192.0.2.1:554/s?x=1 b", "rtsp://admin:***@192.0.2.1:554/s?x=1 b"},
      {"see\t admin:pw@host, http://:x@[::1]/", "see\t admin:***@host, http://:***@[::1]/"},
      {"http://host/user=me&x=1?password=pw=1&y=2", "http://host/user=***&x=1?password=***&y=2"},
      {"=pwd=", "=pwd=***"},
      {R"( { "a":["b:c@d"],"key":1})", R"({"a":["b:***@d"],"key":"***"})"},
      {R"(["{\"token\":\"t\"}"])", R"(["{\"token\":\"***\"}"])"},
      {R"({"key":"a:b@c")", R"({"key":***@c")"},  // no JSON
      {R"({ "a": 1 })", R"({ "a": 1 })"},
      {"[Lobby] 12:30, rtsp://host:554/me@x", "[Lobby] 12:30, rtsp://host:***@x"},
      {"me@example.org  http://me@host:80/ ", "me@example.org  http://me@host:80/ "},
  };
  for (const auto& [text, masked] : texts) EXPECT_EQ(JsonDump(text), JsonWrite(masked, true));
}

}  // namespace
