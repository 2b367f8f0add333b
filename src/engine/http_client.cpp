/*
 * Runs HTTP requests side by side on one curl multi handle, without blocking in normal use. send()
 * prepares a Transfer and files it under an id; pump() must be called regularly to move the data,
 * gather what has ended and call the callbacks. Requests that could not start, replies, curl
 * errors and timeouts all pass through finish() into one list, so callbacks run after the
 * bookkeeping is done. cancel() drops a request without calling its callback.
 */
#include "engine/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace kalvor::engine {

namespace {

void globalInit() {
  // curl's global setup must run once before other curl use. call_once keeps that true when
  // several clients are made at the same time.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;   // kept alive while curl reads it
  std::string reply;  // the download buffer
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string startError;  // set when the transfer never started
  Micros deadline = 0;     // 0: none
  Callback done;

  // The handle is cleaned up before the header list, because curl keeps a pointer to the list. A
  // handle still in the multi must be removed from it first.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    // curl delivers the body in pieces. The limit is checked before appending, so reply does not
    // grow past kMaxBodyBytes.
    const size_t n = size * count;
    if (t->reply.size() + n > kMaxBodyBytes) {
      t->tooLarge = true;
      return 0;  // curl stops the transfer with a write error
    }
    t->reply.append(data, n);
    return n;
  }
};

HttpClient::HttpClient() {
  globalInit();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  auto* multi = static_cast<CURLM*>(multi_);
  // A handle with a startError was not added to the multi, so there is nothing to remove. Pending
  // callbacks are destroyed without being called.
  for (auto& [id, t] : transfers_)
    if (t->easy && t->startError.empty()) curl_multi_remove_handle(multi, t->easy);
  transfers_.clear();
  if (multi) curl_multi_cleanup(multi);
}

HttpClient::Id HttpClient::send(HttpRequest request, Callback done) {
  const Id id = nextId_++;
  auto t = std::make_unique<Transfer>();
  t->done = std::move(done);
  // now_ is the time given to the last pump(), so the timeout counts in loop time. With the last
  // pump at 5 s and a timeout of 10 s, the deadline is 15 s. Zero or less means no deadline.
  if (request.timeoutSeconds > 0) t->deadline = now_ + toMicros(request.timeoutSeconds);

  const bool http = request.url.rfind("http://", 0) == 0 || request.url.rfind("https://", 0) == 0;
  const bool known = request.method == "GET" || request.method == "POST" || request.method == "PUT";
  t->easy = curl_easy_init();
  // A request that cannot start still gets an id. The reason waits in startError until the next
  // pump(), so the callback does not run inside send().
  if (!t->easy || !multi_)
    t->startError = "The HTTP client could not start";
  else if (!http)
    t->startError = "Not an http or https address";
  else if (!known)
    t->startError = "Unsupported method " + request.method;

  if (t->startError.empty()) {
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // The game's server and pictures come over HTTP(S) only; no redirect
    // takes a request (and its token) elsewhere.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which would be unsafe with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // The id travels with the handle so that pump() can find the transfer again from curl's
    // message.
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    if (request.method != "GET") {
      t->body = std::move(request.body);
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // curl keeps this pointer and does not copy the data, so the body must stay in the Transfer
      // and remain unchanged. The explicit size below lets it contain zero bytes.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
      // The request is still set up as a POST with a body; only the verb sent changes.
      if (request.method == "PUT") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
      // No "Expect: 100-continue" round trip for a large body.
      t->headers = curl_slist_append(t->headers, "Expect:");
    }
    for (const auto& [name, value] : request.headers)
      t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK)
      t->startError = "The HTTP client could not start the transfer";
  }
  transfers_.emplace(id, std::move(t));
  return id;
}

void HttpClient::cancel(Id id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) {
    // The transfer may have finished in the current pump() with its callback still waiting.
    // Clearing it there means that a callback can cancel a later one in the same batch.
    if (calling_)
      for (Finished& f : *calling_)
        if (f.id == id) f.done = nullptr;
    return;
  }
  if (it->second->easy && it->second->startError.empty())
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
  transfers_.erase(it);
}

void HttpClient::finish(Id id, HttpResponse response, std::vector<Finished>& out) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  // Taking ownership before the erase keeps the handle and callback alive until both have been
  // dealt with. The Transfer is then freed on return.
  auto t = std::move(it->second);
  transfers_.erase(it);
  if (t->easy && t->startError.empty())
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
  out.push_back({id, std::move(t->done), std::move(response)});
}

void HttpClient::pump(Micros now) {
  // Stored even when there is nothing to do, so that the next send() measures its deadline from a
  // recent time.
  now_ = now;
  if (transfers_.empty()) return;
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<Finished> finished;

  // Transfers that never started fail first: they were sent before the rest.
  std::vector<Id> unstarted;
  // finish() erases from transfers_, so the ids are collected first and the map is not changed
  // while it is being walked.
  for (const auto& [id, t] : transfers_)
    if (!t->startError.empty()) unstarted.push_back(id);
  for (Id id : unstarted) {
    HttpResponse r;
    r.error = transfers_.at(id)->startError;
    finish(id, std::move(r), finished);
  }

  int running = 0;
  if (!transfers_.empty()) {
    curl_multi_perform(multi, &running);
    // Tests only: wait a little for one transfer to end, so a frame of loop
    // time is not spent before a loopback server could answer.
    const int started = static_cast<int>(transfers_.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pumpWaitMillis_);
    // The wait ends once running drops below started: with three transfers, as soon as two are
    // left. With pumpWaitMillis_ at 0 the loop is skipped.
    while (pumpWaitMillis_ > 0 && running >= started && std::chrono::steady_clock::now() < end) {
      curl_multi_poll(multi, nullptr, 0, 1, nullptr);
      curl_multi_perform(multi, &running);
    }
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    const Id id = static_cast<Id>(reinterpret_cast<std::uintptr_t>(priv));
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    Transfer& t = *it->second;
    HttpResponse r;
    // OK means that an HTTP reply arrived, whatever its status, so a 404 or 500 also sets replied.
    // The result is read before finish(), as removing the handle invalidates msg.
    if (msg->data.result == CURLE_OK) {
      r.replied = true;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
      r.body = std::move(t.reply);
    } else if (t.tooLarge) {
      // The write callback's refusal reaches here as a general curl write error, so the flag
      // supplies the real reason.
      r.error = "Reply larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    } else {
      // curl does not fill the buffer for every error; the general text for the code stands in
      // when it is empty.
      r.error = t.errorBuffer[0] ? std::string(t.errorBuffer)
                                 : std::string(curl_easy_strerror(msg->data.result));
    }
    finish(id, std::move(r), finished);
  }

  // What is still running past its deadline has timed out.
  std::vector<Id> late;
  // Checked after the finished transfers were taken out, so a reply that arrives in the same pump
  // as its deadline still counts.
  for (const auto& [id, t] : transfers_)
    if (t->deadline > 0 && now >= t->deadline) late.push_back(id);
  for (Id id : late) {
    HttpResponse r;
    r.error = kHttpTimeoutError;
    finish(id, std::move(r), finished);
  }

  // Callbacks last: they may send or cancel transfers.
  calling_ = &finished;
  for (Finished& f : finished) {
    if (!f.done) continue;
    // The callback is moved to a local, so it stays alive while it runs even if it cancels its own
    // id. New sends go into transfers_ and leave this list alone.
    Callback done = std::move(f.done);
    f.done = nullptr;
    done(f.response);
  }
  // The list is local to this call, so cancel() must not find the pointer afterwards.
  calling_ = nullptr;
}

}  // namespace kalvor::engine
