#include "game/online/service_manager.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "engine/files.h"
#include "game/core/handy_logger.h"
#include "game/records/player_inventory.h"

namespace kalvor {

ServiceManager* ServiceManager::refrence = nullptr;

namespace {

constexpr const char* kJsonType = "application/json;charset=utf-8";

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }
void LogRed(std::string_view text) { HandyLogger::Reference().Log(text, "red"); }

}  // namespace

// What a transfer left for its routine: set from the client's pump.
struct ServiceManager::Outcome {
  std::optional<engine::HttpResponse> response;
};

std::optional<std::string> ServiceManager::NormalizeBaseUrl(std::string_view text) {
  std::string url(text);
  while (!url.empty() && url.back() == '/') url.pop_back();
  std::string_view rest = url;
  if (rest.rfind("http://", 0) == 0)
    rest.remove_prefix(7);
  else if (rest.rfind("https://", 0) == 0)
    rest.remove_prefix(8);
  else
    return std::nullopt;
  // Scheme and host only: the game appends the port and path itself. A host
  // with its own port cannot take ":7000" after it, so it is refused too.
  // The host is a name (letters, digits, dots, dashes) or an IPv6 literal in
  // brackets with nothing after the closing bracket ("[::1]:9" is a port).
  if (rest.empty()) return std::nullopt;
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
  };
  auto isIpv6Char = [](char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
           c == '.';
  };
  if (rest.front() == '[') {
    if (rest.size() < 3 || rest.back() != ']') return std::nullopt;
    const std::string_view inside = rest.substr(1, rest.size() - 2);
    if (inside.find(':') == std::string_view::npos) return std::nullopt;
    for (char c : inside)
      if (!isIpv6Char(c)) return std::nullopt;
    return url;
  }
  for (char c : rest)
    if (!isNameChar(c)) return std::nullopt;
  return url;
}

ServiceManager::ServiceManager(engine::Loop& loop, Settings settings)
    : loop_(loop),
      dataDir_(std::move(settings.dataDir)),
      services_(settings.services),
      offline_(settings.offline) {
  if (settings.baseAPI_URL.empty()) {
    baseAPI_URL = kDefaultBaseUrl;
  } else if (auto url = NormalizeBaseUrl(settings.baseAPI_URL)) {
    baseAPI_URL = *url;
  } else {
    LogRed("Server address \"" + settings.baseAPI_URL + "\" is not scheme and host; using " +
           kDefaultBaseUrl);
    baseAPI_URL = kDefaultBaseUrl;
  }
  // Without a probe page of its own the game asks its server: a desktop
  // without internet but with its local server still counts as connected.
  probeUrl_ = settings.probeUrl.empty() ? baseAPI_URL + ":7000" : settings.probeUrl;
  loop_.addUpdate(owner_, [this](const engine::Time& t) { http_.pump(t.elapsedMicros); });
  refrence = this;
}

ServiceManager::~ServiceManager() {
  owner_.release();
  if (refrence == this) refrence = nullptr;
}

engine::Routine ServiceManager::Transfer(engine::HttpRequest request,
                                         std::shared_ptr<Outcome> outcome) {
  if (offline_) {
    co_await engine::NextFrame{};
    outcome->response = engine::HttpResponse{false, 0, {}, kOfflineError};
    co_return;
  }
  // A stopped routine takes its transfer with it: no late callback.
  struct Cancel {
    engine::HttpClient& http;
    engine::HttpClient::Id id;
    std::shared_ptr<Outcome> outcome;
    ~Cancel() {
      if (!outcome->response) http.cancel(id);
    }
  };
  const auto id = http_.send(std::move(request),
                             [outcome](const engine::HttpResponse& r) { outcome->response = r; });
  Cancel cancel{http_, id, outcome};
  // Awaited routines and awaitables are named locals throughout: GCC 12
  // frees temporaries of a co_await expression twice.
  engine::Until finished{[outcome] { return outcome->response.has_value(); }};
  co_await finished;
}

engine::Routine ServiceManager::DoRequest(std::string serviceName, std::string parametersToPost,
                                          RequestMethod requestMethod, Response response,
                                          bool tokenRequire, std::string port) {
  if (tokenRequire && !_token) {
    if (response) response("Error Raised");
    co_return;
  }
  if (requestMethod == RequestMethod::DELETE) co_return;

  engine::HttpRequest request;
  request.timeoutSeconds = kTimeoutSeconds;
  if (requestMethod == RequestMethod::GET) {
    request.method = "GET";
    request.url = baseAPI_URL + port + serviceName + "?" + parametersToPost;
    Log("called (get): " + request.url);
  } else {
    request.method = requestMethod == RequestMethod::POST ? "POST" : "PUT";
    request.url = baseAPI_URL + port + serviceName + "/";
    request.body = parametersToPost;
    request.headers.emplace_back("Content-Type", kJsonType);
    Log("Called (post) : " + request.url);
    Log("Sending : " + parametersToPost);  // passwords masked by the log
  }
  if (tokenRequire) request.headers.emplace_back("Authorization", "Bearer " + _token->access);

  auto outcome = std::make_shared<Outcome>();
  const std::string url = request.url;
  engine::Routine transfer = Transfer(std::move(request), outcome);
  co_await transfer;

  const engine::HttpResponse& r = *outcome->response;
  if (!r.replied) {
    LogRed(r.error);
    Log("Service URL : " + url);
    if (response) response("Error Raised =>" + r.error);
    if (r.error == engine::kHttpTimeoutError) Log("connection is weak or interrupted");
    co_return;
  }
  // Copied first: the callback may start a request that replaces this one's state.
  const std::string body = r.body;
  if (response) response(body);
  Log(serviceName + " Response : " + body);
}

engine::Routine ServiceManager::LoadImage(int fileID,
                                          std::function<void(const engine::Image&)> loaded) {
  if (fileID == 0) {
    co_await engine::NextFrame{};
    co_return;
  }
  if (!_token) co_return;
  engine::HttpRequest request;
  request.url = baseAPI_URL + kPort + "get_file_info_by_id?file_id=" + std::to_string(fileID) +
                "&is_download=1";
  request.headers.emplace_back("Authorization", "Bearer " + _token->access);
  auto outcome = std::make_shared<Outcome>();
  engine::Routine transfer = Transfer(std::move(request), outcome);
  co_await transfer;

  const engine::HttpResponse& r = *outcome->response;
  if (!r.replied) {
    LogRed("Cant Load Image : " + std::to_string(fileID));
    Log(r.error);
    co_return;
  }
  const std::vector<std::uint8_t> bytes(r.body.begin(), r.body.end());
  auto picture = engine::decodePng(bytes);
  if (!picture) {
    Log("Image " + std::to_string(fileID) + " is not a picture (HTTP " + std::to_string(r.status) +
        ")");
    co_return;
  }
  if (loaded) loaded(*picture);
}

std::optional<std::filesystem::path> ServiceManager::PicturePath(PictureFolder folder,
                                                                 int fileID) const {
  // The id is an int written in decimal, so no name can climb out of the folder.
  // Without a data directory nothing is cached.
  if (fileID <= 0 || dataDir_.empty()) return std::nullopt;
  return dataDir_ / (folder == PictureFolder::EventsPic ? "EventsPic" : "AssetsPic") /
         std::to_string(fileID);
}

engine::Routine ServiceManager::ShowServerPicture(PictureFolder folder, int fileID,
                                                  std::function<void(const engine::Image&)> show) {
  const auto path = PicturePath(folder, fileID);
  if (!path) {
    // 0 is "no picture" and negative ids are none either: LoadImage decides
    // (0 ends after a frame), nothing is stored.
    if (fileID < 0) {
      Log("Picture id " + std::to_string(fileID) + " is not a file id");
      co_return;
    }
    engine::Routine load = LoadImage(fileID, show);
    co_await load;
    co_return;
  }
  std::error_code ec;
  if (std::filesystem::is_regular_file(*path, ec)) {
    if (auto picture = engine::loadPng(*path)) {
      if (show) show(*picture);
      co_return;
    }
    // A damaged file is fetched again and replaced rather than shown blank forever.
    Log("Stored picture " + path->string() + " does not decode; fetching it again");
  }
  const auto key = std::make_pair(static_cast<int>(folder), fileID);
  if (auto it = pictureFetches_.find(key); it != pictureFetches_.end()) {
    // Asked for already in this run: wait for that one fetch.
    std::shared_ptr<PictureFetch> fetch = it->second;
    // A plain pointer in the awaited predicate (held alive by `fetch`).
    const PictureFetch* pending = fetch.get();
    co_await engine::Until{[pending] { return pending->done; }};
    if (fetch->image && show) show(*fetch->image);
    co_return;
  }
  auto fetch = std::make_shared<PictureFetch>();
  pictureFetches_.emplace(key, fetch);
  const std::filesystem::path file = *path;
  std::function<void(const engine::Image&)> store = [file, fetch](const engine::Image& picture) {
    if (!engine::savePng(picture, file)) Log("Could not store picture " + file.string());
    fetch->image = picture;
  };
  engine::Routine load = LoadImage(fileID, std::move(store));
  co_await load;
  fetch->done = true;
  // A fetch that failed may be tried again by a later ask.
  if (!fetch->image) pictureFetches_.erase(key);
  if (fetch->image && show) show(*fetch->image);
}

engine::Routine ServiceManager::CheckInternetConnection(Response response) {
  engine::HttpRequest request;
  request.url = probeUrl_;
  request.headers.emplace_back("Content-Type", kJsonType);
  // The start-up waits on this probe: it must end even on a silent network.
  request.timeoutSeconds = kTimeoutSeconds;
  auto outcome = std::make_shared<Outcome>();
  engine::Routine transfer = Transfer(std::move(request), outcome);
  co_await transfer;
  const engine::HttpResponse& r = *outcome->response;
  if (!r.replied || r.status >= 400) {
    LogRed(r.replied ? "HTTP/1.1 " + std::to_string(r.status) : r.error);
    if (response) response("Error Raised");
    co_return;
  }
  if (response) response("Code : " + std::to_string(r.status));
}

engine::Routine ServiceManager::CheckServerConnection(std::function<void(bool)> action) {
  engine::HttpRequest request;
  request.url = baseAPI_URL + ":7000";
  request.timeoutSeconds = kTimeoutSeconds;
  auto outcome = std::make_shared<Outcome>();
  engine::Routine transfer = Transfer(std::move(request), outcome);
  co_await transfer;
  const engine::HttpResponse& r = *outcome->response;
  if (action) action(r.replied && r.status < 400);
}

void ServiceManager::OnApplicationFocus(bool hasFocus) {
  if (hasFocus) return;
  char seconds[32];
  const auto end = std::to_chars(seconds, seconds + sizeof seconds, loop_.time().elapsed(),
                                 std::chars_format::fixed, 1)
                       .ptr;
  Log("Application minimize or end after " + std::string(seconds, end) + " seconds");
  UploadSnapshot("background");
}

void ServiceManager::OnApplicationQuit() {
  if (PlayerInventory::refrence) PlayerInventory::refrence->SavePlayerInventory();
  UploadSnapshot("quit", true);
}

}  // namespace kalvor
