// Pictures: served from the database, imported from the pictures folder at start.
#include <fstream>

#include "api.h"

namespace kalvor::server {

// Answers in two ways: JSON metadata by default, or the stored bytes when is_download is exactly
// "1". The url it hands out carries is_download=1, the value that selects the second way.
Reply Server::Impl::file(const Request& req, std::int64_t& user) {
  std::int64_t id = queryId(req, "file_id");
  bool download = req.has_param("is_download") && req.get_param_value("is_download") == "1";
  return pool->transact(false, [&](Connection& c) {
    user = authenticate(c, req);
    Result f = c.exec("SELECT name, mime, data FROM files WHERE id = ?", {id});
    if (f.empty()) throw ApiError{404, "file not found", ""};
    if (!download) {
      return ok(
          {{"response",
            {{"id", id},
             {"name", f.rows[0].s(0)},
             {"mime", f.rows[0].s(1)},
             {"size", static_cast<std::int64_t>(f.rows[0].s(2).size())},
             {"url", "get_file_info_by_id?file_id=" + std::to_string(id) + "&is_download=1"}}}});
    }
    Reply r;
    r.raw = f.rows[0].s(2);
    r.contentType = f.rows[0].s(1);
    return r;
  });
}

void Server::Impl::importPictures() {
  std::error_code ec;
  // The error code overload reports a failed lookup as false instead of throwing, so an unset or
  // missing folder leaves the table as it is.
  if (cfg.picturesDir.empty() || !fs::is_directory(cfg.picturesDir, ec)) return;
  for (const auto& entry : fs::directory_iterator(cfg.picturesDir, ec)) {
    const fs::path& p = entry.path();
    std::string stem = p.stem().string();
    // The stem becomes the file id, so only digits pass: "12.png" is taken as id 12, while
    // "12a.png" and "12.PNG" are skipped.
    if (p.extension() != ".png" || stem.empty() ||
        stem.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each picture has its own transaction and replaces a row with the same id, so importing again
    // at the next start refreshes the data instead of failing on the key.
    pool->transact(true, [&](Connection& c) {
      c.exec(
          "INSERT INTO files (id, name, mime, data) VALUES (?, ?, 'image/png', ?) ON CONFLICT "
          "(id) DO UPDATE "
          "SET name = excluded.name, mime = excluded.mime, data = excluded.data",
          {std::stoll(stem), p.filename().string(), Blob{bytes}});
    });
  }
}

}  // namespace kalvor::server
