#pragma once

// HttpClient: HTTP requests on libcurl's multi interface, driven by the frame
// loop. Nothing runs on another thread: pump() moves the transfers on and calls
// the callbacks of the finished ones, in the order they finished. Time-outs
// count the loop's time handed to pump(), so a test on simulated time sees a
// time-out after the same number of frames every run. Knows nothing of the game.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop/time.h"

namespace kalvor::engine {

struct HttpRequest {
  std::string method = "GET";  // GET, POST or PUT
  std::string url;             // http:// or https:// only
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;           // sent as is (UTF-8 text or bytes) by POST and PUT
  double timeoutSeconds = 0;  // loop time; 0: none
};

struct HttpResponse {
  bool replied = false;  // the server answered, whatever its status
  long status = 0;       // HTTP status when replied
  std::string body;      // the reply's bytes
  std::string error;     // the transport's error text when not replied
};

// The error text of a transfer that ran out of time.
inline constexpr const char* kHttpTimeoutError = "Request timeout";

class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse&)>;
  using Id = std::uint64_t;

  HttpClient();
  // Cancels every transfer; no callback runs.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a transfer; its callback runs once, from a later pump(). A request
  // that cannot even start (bad address, unknown method) fails from the next
  // pump() like any transport failure.
  Id send(HttpRequest request, Callback done);
  // Drops a transfer; its callback never runs (also when it finished in the
  // pump now calling back). Unknown ids are ignored. Do not destroy the client
  // from one of its callbacks.
  void cancel(Id id);
  // Moves the transfers on, times them out against `now`, then calls back.
  void pump(Micros now);
  std::size_t inFlight() const { return transfers_.size(); }

  // How long pump() may wait for one transfer in flight to end (0 by default:
  // never). Tests stepping frames against a loopback server give it a few
  // milliseconds so that the server can answer within the frames' loop time.
  void setPumpWaitMillis(int ms) { pumpWaitMillis_ = ms; }
  // Replies larger than this fail with an error instead of filling memory.
  static constexpr std::size_t kMaxBodyBytes = 64u << 20;

 private:
  struct Transfer;
  struct Finished {
    Id id;
    Callback done;
    HttpResponse response;
  };
  void finish(Id id, HttpResponse response, std::vector<Finished>& out);

  void* multi_ = nullptr;  // CURLM*
  std::map<Id, std::unique_ptr<Transfer>> transfers_;
  std::vector<Finished>* calling_ = nullptr;  // the batch pump() is calling back
  Id nextId_ = 1;
  Micros now_ = 0;
  int pumpWaitMillis_ = 0;
};

}  // namespace kalvor::engine
