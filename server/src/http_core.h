// The server's HTTP/1.1 core, event driven on Boost.Beast: a few I/O threads own every
// connection (an idle one costs a socket and a small buffer, never a thread), and the
// handlers, which wait on the database, run on a separate fixed pool of workers.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kalvor::server {

// One request as the handlers read it (the shape cpp-httplib gave them).
struct Request {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // decoded, without the query
  std::string body;
  std::string remote_addr;
  std::multimap<std::string, std::string> params;   // the query, decoded
  std::multimap<std::string, std::string> headers;  // names lower-cased

  bool has_param(const std::string& key) const { return params.count(key) > 0; }
  std::string get_param_value(const std::string& key) const;
  std::string get_header_value(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
};

struct HttpLimits {
  int ioThreads = 0;  // 0: one per core
  int workers = 64;   // threads that run the handlers
  std::size_t maxBody = 4 * 1024 * 1024;
  std::size_t maxHeader = 16 * 1024;
  int requestSeconds = 10;  // to receive one whole request, and to wait for the next one
  int writeSeconds = 10;
  std::size_t maxConnections = 100000;
};

class HttpCore {
 public:
  // The handler answers a request (on a worker); `refused` answers one the core refused before
  // it was whole (413 body too large, 431 headers too large, 400 not HTTP), on an I/O thread.
  using Handler = std::function<Response(const Request&)>;
  using Refused = std::function<Response(const Request&, int status)>;
  // Answers on the I/O thread what memory can answer whole and at once (it must never wait),
  // or nothing: the request then goes to a worker.
  using FromMemory = std::function<std::optional<Response>(const Request&)>;

  HttpCore(HttpLimits limits, Handler handler, Refused refused, FromMemory fromMemory);
  ~HttpCore();
  HttpCore(const HttpCore&) = delete;
  HttpCore& operator=(const HttpCore&) = delete;

  // Binds and listens; port 0 picks a free one. Answers the port, throws on failure.
  int bind(const std::string& host, int port);
  // Serves until stop(): the listener closes, idle connections close, and the requests in
  // flight are answered before it returns.
  void run();
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kalvor::server
