/*
 * Shares SQL connections between threads, converts column values to plain types and brings the
 * schema up to date. A transaction takes one of two paths: it leases a connection through
 * acquire() and release(), or, for a SQLite write, it queues a job that the writer thread runs on
 * a connection of its own. One mutex covers the idle list and lease count, another the job queue.
 * migrate() itself runs through the pool.
 */
#include "db.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "migrations.h"

namespace kalvor::server {

// NULL, a Blob and empty text read as 0, a double loses its fraction (2.9 gives 2), and text that
// does not start with a number throws from std::stoll.
std::int64_t Row::i(std::size_t k) const {
  const Value& v = cols.at(k);
  if (auto p = std::get_if<std::int64_t>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return static_cast<std::int64_t>(*p);
  if (auto p = std::get_if<std::string>(&v)) return p->empty() ? 0 : std::stoll(*p);
  return 0;
}

double Row::d(std::size_t k) const {
  const Value& v = cols.at(k);
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
  if (auto p = std::get_if<std::string>(&v)) return p->empty() ? 0 : std::stod(*p);
  return 0;
}

std::string Row::s(std::size_t k) const {
  const Value& v = cols.at(k);
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<Blob>(&v)) return p->bytes;
  if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
  // std::to_string writes six decimals, so 0.5 becomes "0.500000".
  if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
  return {};
}

struct Pool::State {
  std::mutex mutex;
  std::condition_variable freed;
  std::vector<std::unique_ptr<Connection>> idle;
  std::size_t size = 0;
  // Counts leases plus connections still being opened; idle.size() + out never exceeds size.
  std::size_t out = 0;

  struct Job {
    // Borrowed from the thread blocked in commitInGroup(), which keeps both the function and the
    // Job alive until done is set.
    const std::function<void(Connection&)>* run;
    std::exception_ptr error;
    bool done = false;
  };
  std::mutex jobMutex;
  std::condition_variable jobReady, jobDone;
  std::deque<Job*> jobs;
  bool stopping = false;
  std::thread writer;
};

Pool::Pool(std::unique_ptr<Database> db, std::size_t size)
    : db_(std::move(db)), state_(std::make_unique<State>()) {
  // With a size of 0, acquire() would wait forever.
  state_->size = size == 0 ? 1 : size;
  // SQLite runs one write transaction at a time and syncs on each commit: a single writer
  // that commits whatever requests are waiting in one transaction (one sync) is faster and
  // fairer than writers sleeping in SQLite's busy handler. PostgreSQL groups commits itself.
  groupCommit_ = db_->dialect() == "sqlite";
  if (groupCommit_) state_->writer = std::thread([this] { writerLoop(); });
}

Pool::~Pool() {
  if (state_->writer.joinable()) {
    {
      std::lock_guard lock(state_->jobMutex);
      // Set under the lock, so the writer cannot miss the wakeup between testing its condition and
      // going to sleep.
      state_->stopping = true;
    }
    state_->jobReady.notify_all();
    state_->writer.join();
  }
}

void Pool::commitInGroup(const std::function<void(Connection&)>& f) {
  State::Job job{&f, nullptr, false};
  std::unique_lock lock(state_->jobMutex);
  state_->jobs.push_back(&job);
  state_->jobReady.notify_one();
  state_->jobDone.wait(lock, [&] { return job.done; });
  if (job.error) std::rethrow_exception(job.error);
}

void Pool::writerLoop() {
  std::unique_ptr<Connection> conn;
  constexpr std::size_t kMaxBatch = 256;
  for (;;) {
    std::vector<State::Job*> batch;
    {
      std::unique_lock lock(state_->jobMutex);
      state_->jobReady.wait(lock, [&] { return state_->stopping || !state_->jobs.empty(); });
      // Reached with an empty queue only when stopping, so jobs queued before shutdown still run.
      if (state_->jobs.empty()) return;
      while (!state_->jobs.empty() && batch.size() < kMaxBatch) {
        batch.push_back(state_->jobs.front());
        state_->jobs.pop_front();
      }
    }
    for (int attempt = 0;; ++attempt) {
      // A retry runs the whole batch again, so errors from the rolled-back attempt no longer
      // count. A job's function may therefore run several times.
      for (auto* j : batch) j->error = nullptr;
      try {
        if (!conn || !conn->healthy()) conn = db_->connect();
        conn->begin(true);
        for (auto* j : batch) {
          conn->script("SAVEPOINT request");
          try {
            (*j->run)(*conn);
            conn->script("RELEASE request");
          } catch (const DbRetry&) {
            // A lost race or a lost database concerns the whole transaction, not one job, so it
            // goes to the outer handlers.
            throw;
          } catch (const DbUnavailable&) {
            throw;
          } catch (...) {
            j->error = std::current_exception();
            conn->script("ROLLBACK TO request");
            // ROLLBACK TO undoes the job's changes but leaves the savepoint open; RELEASE removes
            // it before the next job.
            conn->script("RELEASE request");
          }
        }
        conn->commit();
        break;
      } catch (const DbRetry&) {
        if (conn) safeRollback(*conn);
        // Attempts 0 to 19 sleep 1, 3, 5 up to 39 ms, 400 ms in total; a failure of the 21st
        // attempt gives up.
        if (attempt < 20) {
          backoff(attempt);
          continue;
        }
        for (auto* j : batch)
          j->error = std::make_exception_ptr(DbUnavailable("database too busy"));
        break;
      } catch (...) {
        if (conn) safeRollback(*conn);
        std::exception_ptr e = std::current_exception();
        // Nothing was committed, so even jobs that had succeeded get the error.
        for (auto* j : batch) j->error = e;
        conn.reset();
        break;
      }
    }
    {
      std::lock_guard lock(state_->jobMutex);
      // Once done is set and the lock released, a waiter may return and destroy its Job, so the
      // batch must not be touched afterwards.
      for (auto* j : batch) j->done = true;
    }
    state_->jobDone.notify_all();
  }
}

std::size_t Pool::queuedWrites() {
  std::lock_guard lock(state_->jobMutex);
  return state_->jobs.size();
}

std::unique_ptr<Connection> Pool::acquire() {
  std::unique_lock lock(state_->mutex);
  state_->freed.wait(lock, [&] { return !state_->idle.empty() || state_->out < state_->size; });
  // Reserves the place before the lock is dropped for the slow connect, so other threads cannot
  // exceed the limit meanwhile.
  ++state_->out;
  if (!state_->idle.empty()) {
    auto c = std::move(state_->idle.back());
    state_->idle.pop_back();
    return c;
  }
  lock.unlock();
  try {
    auto c = db_->connect();
    down_ = false;
    return c;
  } catch (...) {
    down_ = true;
    std::lock_guard relock(state_->mutex);
    // Gives the reserved place back and wakes a waiter, since no Lease will exist to call
    // release().
    --state_->out;
    state_->freed.notify_one();
    throw;
  }
}

void Pool::release(std::unique_ptr<Connection> c) {
  std::lock_guard lock(state_->mutex);
  --state_->out;
  // A connection that broke is dropped; the next lease opens a fresh one.
  if (c && c->healthy()) {
    state_->idle.push_back(std::move(c));
  } else {
    down_ = true;
  }
  state_->freed.notify_one();
}

bool Pool::reachable() {
  if (groupCommit_) return true;
  if (down_) return false;
  std::int64_t t = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
  std::int64_t at = polledAt_.load(std::memory_order_relaxed);
  // The limit is in nanoseconds: an answer 400,000 old is reused, one 1,200,000 old is polled
  // again.
  if (at != 0 && t - at < 1'000'000) return polledAlive_.load(std::memory_order_relaxed);
  // Stamped before the poll, so threads arriving during it take the previous answer.
  polledAt_.store(t, std::memory_order_relaxed);
  bool ok = pollIdle();
  polledAlive_.store(ok, std::memory_order_relaxed);
  return ok;
}

bool Pool::pollIdle() {
  std::unique_ptr<Connection> c;
  {
    std::lock_guard lock(state_->mutex);
    // None idle: those in use report a failure themselves when they meet it.
    if (state_->idle.empty()) return true;
    c = std::move(state_->idle.back());
    state_->idle.pop_back();
    // Counted as leased, so alive() can run outside the lock and release() balances the count.
    ++state_->out;
  }
  bool ok = c->alive();
  release(std::move(c));
  return ok;
}

Pool::Lease::Lease(Pool& p) : pool_(p), conn_(p.acquire()) {}
Pool::Lease::~Lease() { pool_.release(std::move(conn_)); }

void Pool::safeRollback(Connection& c) {
  try {
    // An exception from here would replace the one being handled, or end the process if it left
    // the writer thread.
    c.rollback();
  } catch (...) {
  }
}

void Pool::backoff(int attempt) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt * 2));
}

int migrate(Pool& pool) {
  const std::string dialect = pool.database().dialect();
  // All pending migrations share one transaction, so a failure leaves the schema at its old
  // version.
  return pool.transact(true, [&](Connection& c) {
    c.script(
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, "
        "name TEXT NOT NULL, applied_at BIGINT NOT NULL)");
    // Several processes may start at once on one PostgreSQL database: the first one
    // migrates, the others wait on this lock and then find nothing to do.
    if (dialect == "postgresql") c.script("LOCK TABLE schema_version IN EXCLUSIVE MODE");
    Result r = c.exec("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    int current = static_cast<int>(r.rows.at(0).i(0));
    for (const Migration& m : migrations()) {
      // Relies on ascending versions: at version 3, a list of 1 to 5 applies 4 and then 5.
      if (m.version <= current) continue;
      c.script(renderMigration(m.sql, dialect));
      c.exec("INSERT INTO schema_version (version, name, applied_at) VALUES (?, ?, ?)",
             {std::int64_t{m.version}, std::string(m.name),
              std::int64_t{std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count()}});
      current = m.version;
    }
    return current;
  });
}

}  // namespace kalvor::server

#ifndef KALVOR_SERVER_POSTGRES
namespace kalvor::server {
std::unique_ptr<Database> openPostgres(const std::string&) { return nullptr; }
}  // namespace kalvor::server
#endif
