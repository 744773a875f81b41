#include <algorithm>

#include "json/document.h"
#include "qvjson.h"

namespace {

constexpr const char* kMask = "***";
constexpr const char* kBlanks = " \t\r\n";

/// The word from `begin` on with its password masked: "rtsp://user:***@host", "user:***@host". A password may hold "@",
/// ":" and "/" itself.
std::string MaskUserInfo(std::string word) {
  const std::size_t scheme = word.find("://");
  const std::size_t colon = word.find(':', scheme == std::string::npos ? 0 : scheme + 3);
  const std::size_t at = word.rfind('@');
  if (colon != std::string::npos && at != std::string::npos && colon < at) {
    word.replace(colon + 1, at - colon - 1, kMask);
  }
  return word;
}

/// "...?channel=1&password=***&x=2"
std::string MaskParameters(const std::string& word) {
  constexpr const char* kSeparators = "/?&;,=";
  std::string masked;
  std::size_t done = 0;  // everything before it is in `masked`
  for (std::size_t equals = word.find('='); equals != std::string::npos; equals = word.find('=', equals)) {
    const std::string_view before = std::string_view(word).substr(0, equals++);
    if (!IsSecretKey(before.substr(before.find_last_of(kSeparators) + 1))) continue;
    masked.append(word, done, equals - done).append(kMask);
    done = equals = std::min(word.find_first_of("&;", equals), word.size());
  }
  return masked.append(word, done);
}

std::string MaskWords(const std::string& text) {
  if (text.find_first_of("@=") == std::string::npos) return text;  // as most texts
  std::string masked;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = std::min(text.find_first_of(kBlanks, begin), text.size());
    masked += MaskParameters(MaskUserInfo(text.substr(begin, end - begin)));
    begin = std::min(text.find_first_not_of(kBlanks, end), text.size());
    masked += text.substr(end, begin - end);
  }
  return masked;
}

/// What a text says when it is a JSON object or array, else null.
Json::Value Parse(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string::npos || (text[begin] != '{' && text[begin] != '[')) return {};
  try {
    return qv::json::ReadDocument(text, {});
  } catch (const qv::json::DocumentError&) {
    return {};
  }
}

bool MaskText(Json::Value& value) {
  const std::string text = value.asString();
  Json::Value inner = Parse(text);
  std::string masked;
  if (inner.isNull()) {
    masked = MaskWords(text);
  } else {
    masked = MaskSecrets(inner) ? JsonWrite(inner, true) : text;
  }
  if (masked == text) return false;
  value = masked;
  return true;
}

}  // namespace

bool MaskSecrets(Json::Value& value) {
  if (value.isString()) return MaskText(value);
  if (!value.isArray() && !value.isObject()) return false;
  bool masked = false;
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (value.isObject() && IsSecretKey(member.name())) {
      *member = kMask;
      masked = true;
    } else {
      masked |= MaskSecrets(*member);
    }
  }
  return masked;
}

std::string JsonDump(const Json::Value& value) {
  Json::Value masked = value;
  MaskSecrets(masked);
  return JsonWrite(masked, true);
}
