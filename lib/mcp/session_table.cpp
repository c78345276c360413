#include "mcp/session_table.hpp"

#include <iterator>
#include <tuple>

#include "mcp/errors.hpp"

namespace mcp::http_detail {

namespace {

std::int64_t now_ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Idle: no open stream and no request in progress. Caller holds neither the session's lock nor needs it held.
bool is_idle(HttpSession& session) {
  if (session.requests.load() > 0) return false;
  std::lock_guard lock(session.mutex);
  return session.listeners.empty();
}

}  // namespace

std::expected<std::shared_ptr<HttpSession>, SessionRefusal> SessionTable::require_session(
    const std::optional<std::string>& id, bool legacy, std::string_view carrier) {
  namespace http = boost::beast::http;
  if (!id) {
    return std::unexpected(SessionRefusal{http::status::bad_request, error_code::transport_error,
                                          "Bad Request: " + std::string(carrier) + " is required"});
  }
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(*id);
  if (it == sessions_.end() || it->second->legacy != legacy) {
    return std::unexpected(SessionRefusal{http::status::not_found, error_code::session_not_found, "Session not found"});
  }
  it->second->last_used.store(now_ticks());
  return it->second;
}

void SessionTable::add(std::shared_ptr<HttpSession> session) {
  std::shared_ptr<HttpSession> evicted;
  {
    std::lock_guard lock(mutex_);
    if (sessions_.size() >= max_sessions_ && !sessions_.empty()) {
      // Full: one session makes room (its client gets 404 and starts a new one). Idle sessions go before busy
      // ones, sessions never used since `initialize` before used ones, and then the least recently used; so a
      // flood of new sessions pushes out its own kind, not a client at work.
      auto rank = [](HttpSession& s) { return std::tuple(!is_idle(s), s.used.load(), s.last_used.load()); };
      auto victim = sessions_.begin();
      auto victim_rank = rank(*victim->second);
      for (auto it = std::next(sessions_.begin()); it != sessions_.end(); ++it) {
        auto r = rank(*it->second);
        if (r < victim_rank) {
          victim = it;
          victim_rank = r;
        }
      }
      evicted = std::move(victim->second);
      sessions_.erase(victim);
    }
    sessions_[session->id] = std::move(session);
  }
  if (evicted) end(*evicted);
}

bool SessionTable::remove(const std::string& id) {
  std::shared_ptr<HttpSession> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return false;
    session = std::move(it->second);
    sessions_.erase(it);
  }
  end(*session);
  return true;
}

void SessionTable::expire(std::chrono::milliseconds limit) {
  const auto now = now_ticks();
  const auto ticks = std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit).count();
  std::vector<std::shared_ptr<HttpSession>> expired;
  {
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      HttpSession& s = *it->second;
      if (now - s.last_used.load() > ticks && is_idle(s)) {
        expired.push_back(std::move(it->second));
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : expired) end(*s);
}

std::vector<std::shared_ptr<HttpSession>> SessionTable::snapshot() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<HttpSession>> current;
  current.reserve(sessions_.size());
  for (auto& [id, session] : sessions_) current.push_back(session);
  return current;
}

void SessionTable::end(HttpSession& session) {
  {
    std::lock_guard lock(session.mutex);
    session.ended = true;
    for (auto& [stream, listener] : session.listeners) listener.channel->close();
  }
  if (event_store_ && !session.legacy) event_store_->forget_session(session.id);
}

}  // namespace mcp::http_detail
