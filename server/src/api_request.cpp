// Reading a request: the body's JSON, its typed fields, the query; and the reply's pieces.
#include <set>
#include <string_view>

#include "api.h"

namespace kalvor::server {

Reply ok(Json body) { return Reply{200, std::move(body), {}, {}}; }

Reply refusal(int status, const std::string& error, const std::string& detail) {
  Json j = {{"error", error}};
  if (!detail.empty()) j["detail"] = detail;
  return Reply{status, std::move(j), {}, {}};
}

// Success replies never carry "rror": the game reads "Error Raised" and, on three endpoints,
// "error" anywhere in a reply as a failure. Keys never hold it, so an occurrence lies in a
// player's text, and writing its "o" as \u006f keeps the JSON value the same.
std::string escapeErrorWord(std::string text) {
  for (std::size_t at = text.find("rror"); at != std::string::npos; at = text.find("rror", at)) {
    text.replace(at + 2, 1, "\\u006f");
    at += 7;
  }
  return text;
}

// ---- reading request bodies -------------------------------------------------------

namespace {

// Whether the text nests arrays and objects at most `limit` deep (counted outside strings).
// It is read before the parser: the JSON writer and the tree's teardown recurse.
bool nestsWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    char ch = text[k];
    if (inString) {
      if (ch == '\\') {
        ++k;
      } else if (ch == '"') {
        inString = false;
      }
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > limit) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

// PostgreSQL cannot keep a NUL in a text and would cut it there: refused on both backends.
void refuseNul(const Json& j, const std::string& key) {
  if (j.is_string()) {
    if (j.get_ref<const std::string&>().find('\0') != std::string::npos)
      throw ApiError{400, (key.empty() ? std::string("a text") : key) + " holds a NUL character",
                     ""};
  } else if (j.is_object()) {
    for (const auto& [k, v] : j.items()) {
      if (k.find('\0') != std::string::npos) throw ApiError{400, "a key holds a NUL character", ""};
      refuseNul(v, k);
    }
  } else if (j.is_array()) {
    for (const Json& v : j) refuseNul(v, key);
  }
}

}  // namespace

Json parseJson(std::string_view text) {
  if (!nestsWithin(text, kMaxJsonDepth)) {
    throw ApiError{400, "body nests too deeply",
                   "at most " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects"};
  }
  // The parser refuses bytes that are not UTF-8 and lone surrogates.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) throw ApiError{400, "body is not valid JSON", ""};
  refuseNul(j, "");
  return j;
}

Json parseBody(const Request& req) {
  Json j = parseJson(req.body);
  if (!j.is_object()) throw ApiError{400, "body must be a JSON object", ""};
  return j;
}

std::int64_t needQuantity(const Json& o, const char* key, std::int64_t lowest) {
  std::int64_t v = needInt(o, key);
  if (v < lowest || v > kMaxQuantity)
    throw ApiError{400, std::string(key) + " is out of range", std::to_string(v)};
  return v;
}

const Json& wrapped(const Json& body) {
  auto it = body.find("data");
  if (it == body.end() || !it->is_object()) {
    throw ApiError{400, "body must hold an object under \"data\"", ""};
  }
  return *it;
}

std::int64_t needInt(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) throw ApiError{400, std::string(key) + " is missing", ""};
  if (!it->is_number_integer()) throw ApiError{400, std::string(key) + " must be an integer", ""};
  return it->get<std::int64_t>();
}

std::int64_t optInt(const Json& o, const char* key, std::int64_t def) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return def;
  if (!it->is_number_integer()) throw ApiError{400, std::string(key) + " must be an integer", ""};
  return it->get<std::int64_t>();
}

std::string optStr(const Json& o, const char* key, std::size_t maxLen) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return {};
  if (!it->is_string()) throw ApiError{400, std::string(key) + " must be a string", ""};
  std::string s = it->get<std::string>();
  if (s.size() > maxLen) throw ApiError{400, std::string(key) + " is too long", ""};
  return s;
}

std::string needStr(const Json& o, const char* key, std::size_t maxLen) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) throw ApiError{400, std::string(key) + " is missing", ""};
  return optStr(o, key, maxLen);
}

// An id the game sends as text ("evnt_usr_reward_his_id") or as a number.
std::int64_t idOf(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it != o.end() && it->is_string()) {
    std::string s = it->get<std::string>();
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) {
      throw ApiError{400, std::string(key) + " must be a number", ""};
    }
    return std::stoll(s);
  }
  return needInt(o, key);
}

std::int64_t queryId(const Request& req, const char* key) {
  if (!req.has_param(key)) throw ApiError{400, std::string(key) + " is missing", ""};
  std::string s = req.get_param_value(key);
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) {
    throw ApiError{400, std::string(key) + " must be a number", ""};
  }
  return std::stoll(s);
}

std::string lower(std::string s) {
  for (char& ch : s) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool plausibleEmail(const std::string& e) {
  std::size_t at = e.find('@');
  return at != std::string::npos && at > 0 && at + 1 < e.size() &&
         e.find('@', at + 1) == std::string::npos &&
         e.find_first_of(" \t\r\n") == std::string::npos;
}

// The query of the request line with secret values masked. Bodies are never logged (a form
// body's fields are in req.params too, so the query is read from the request line itself).
std::string maskQuery(const Request& req) {
  static const std::set<std::string> secret = {"password",    "token",     "access",
                                               "refresh",     "code",      "confirm_code",
                                               "tikcet_name", "user_email"};
  auto mark = req.target.find('?');
  if (mark == std::string::npos) return {};
  std::string q = req.target.substr(mark + 1), out = "?";
  std::size_t at = 0;
  while (at <= q.size()) {
    std::size_t amp = q.find('&', at);
    std::string part = q.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    std::size_t eq = part.find('=');
    std::string key = part.substr(0, eq);
    if (out.size() > 1) out += "&";
    out += (eq != std::string::npos && secret.count(lower(key))) ? key + "=***" : part;
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return out;
}

}  // namespace kalvor::server
