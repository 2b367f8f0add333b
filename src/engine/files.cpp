/*
 * Reads whole files and replaces or creates them so that a crash does not leave a half-written
 * one. writeAtomic() fills and syncs a temporary file beside the target, gives it the final name
 * with rename() or link(), then syncs the folder; each step relies on the one before. Failures
 * come back as return values, with a text in the optional error string.
 */
#include "engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kalvor::engine::files {

namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// write() may take only part of the data, so the pointer and the count advance by what was
// accepted until nothing is left.
bool writeAllTo(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A rename or link is only durable once the folder itself is synced.
void syncDir(const std::filesystem::path& dir) {
  // The parent path of a bare file name is empty and stands for the current folder. A failed sync
  // is not reported, as the file already has its final name by then.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// POSIX reads, so that a folder or a failing disk is an error and never a short
// (or empty) file taken for the whole one.
std::optional<std::string> readAll(const std::filesystem::path& file, std::string* error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is copied at once because building the message may change it.
    const int err = errno;
    setError(error, err == ENOENT ? "no file " + file.string()
                                  : errnoText("cannot read " + file.string(), err));
    return std::nullopt;
  }
  struct stat st {};
  // open() succeeds on a folder when reading, so the type is checked before any data is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    setError(error, "cannot read " + file.string() + ": not a plain file");
    return std::nullopt;
  }
  std::string out;
  // The size only saves reallocations. The loop reads until read() returns 0, so a file that grows
  // meanwhile is still read to its end.
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      setError(error, errnoText("read error in " + file.string(), err));
      return std::nullopt;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

bool ensureDir(const std::filesystem::path& dir, std::string* error) {
  if (dir.empty()) return true;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    setError(error, "cannot create folder " + dir.string() + ": " +
                        (ec ? ec.message() : std::string("not a folder")));
    return false;
  }
  return true;
}

bool ensurePrivateDir(const std::filesystem::path& dir, std::string* error) {
  if (!ensureDir(dir, error)) return false;
  // This also tightens a folder that already existed. Parents that ensureDir() created keep their
  // default mode.
  if (::chmod(dir.c_str(), 0700) != 0) {
    setError(error, errnoText("cannot restrict folder " + dir.string(), errno));
    return false;
  }
  return true;
}

WriteResult writeAtomic(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                        IfExists ifExists, std::string* error) {
  // Shared by all threads; together with the process id it gives each temporary file its own name.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path dir = file.parent_path();
  if (!ensureDir(dir, error)) return WriteResult::Failed;

  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // The temporary file sits in the target's folder because rename() and link() cannot cross file
    // systems.
    tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // O_EXCL refuses a name left over from an earlier crash. EEXIST then moves on to the next
    // counter value, for at most 16 tries, while any other error stops the loop.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    setError(error, errnoText("cannot create " + tmp.string(), errno));
    return WriteResult::Failed;
  }
  // The umask may have widened nothing, but it may have narrowed: set the mode exactly.
  const bool ok = ::fchmod(fd, mode) == 0 && writeAllTo(fd, bytes) && ::fsync(fd) == 0;
  // The chain above stops at its first failure, so errno belongs to that step. It is saved before
  // close() and unlink() can change it.
  const int writeErr = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    setError(error, errnoText("cannot write " + tmp.string(), writeErr));
    return WriteResult::Failed;
  }

  WriteResult result = WriteResult::Written;
  if (ifExists == IfExists::Replace) {
    // rename() swaps the name in one step, so a reader finds either the old file or the new one.
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
      setError(error, errnoText("cannot rename to " + file.string(), errno));
      ::unlink(tmp.c_str());
      return WriteResult::Failed;
    }
  } else {
    // link() refuses to replace an existing file, unlike rename().
    if (::link(tmp.c_str(), file.c_str()) != 0) {
      // Saved before unlink(), since EEXIST is what separates AlreadyExists from a real failure.
      const int err = errno;
      ::unlink(tmp.c_str());
      if (err == EEXIST) {
        setError(error, file.string() + " already exists");
        return WriteResult::AlreadyExists;
      }
      setError(error, errnoText("cannot create " + file.string(), err));
      return WriteResult::Failed;
    }
    ::unlink(tmp.c_str());
  }
  syncDir(dir);
  return result;
}

}  // namespace kalvor::engine::files
