// The libcurl driver: pools bound to a runtime worker, transfers handed over
// through the worker's task queue, socket and timer callbacks served by the
// worker's reactor, and the body handed to the reader with back-pressure.
#include "http/pooled_client.hpp"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <sys/epoll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "http/transfer.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/runtime/module_runtime.hpp"
#include "platform/runtime/once_cell.hpp"
#include "platform/text/debug_escape.hpp"
#include "platform/text/duration.hpp"

namespace qb::http {
namespace detail {
namespace {

// The reader is ahead of the network as long as less than this waits; beyond
// it the worker pauses the transfer until the reader has taken the bytes.
constexpr std::size_t kHighWater = 4 << 20;
constexpr std::size_t kBufferStart = 256 << 10;
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(50);

inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

struct CurlGlobal {};

// curl_global_init is not thread-safe; it runs once per process. The
// runtime's workers outlive main(), so OpenSSL must not tear its state down
// at exit under a worker that is still closing a TLS connection.
bool ensure_curl_global() {
  static OnceCell<CurlGlobal> cell;
  auto done = cell.get_or_try_init([]() -> std::expected<CurlGlobal, CURLcode> {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) return std::unexpected(rc);
    return CurlGlobal{};
  });
  return done.has_value();
}

std::int64_t steady_now_ns() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

// A pool's connections in one process: the multi handle and the sockets it
// watches. Created with the pool (in a forked child: by the child's first
// transfer), bound to a worker by its first transfer, and destroyed on that
// worker's thread once the pool is gone. A driver inherited through fork is
// abandoned, never destroyed: cleaning its handles up could write to
// connections that the parent still uses.
class PoolDriver final : public rt::ReactorHandler {
 public:
  explicit PoolDriver(CURLM* multi) : generation(rt::fork_generation()), multi_(multi) {}
  ~PoolDriver();

  // The process the multi handle was made in, and the worker the first
  // transfer chose for it.
  const unsigned generation;
  std::atomic<rt::Reactor*> bound{nullptr};
  rt::Reactor& bind() noexcept;

  void attach(rt::Reactor* reactor);
  bool attached() const noexcept { return reactor_ != nullptr; }
  void add(Transfer* t);
  void cancel(Transfer* t);
  void unpause(Transfer* t);

  void on_io(int fd, std::uint32_t events) override;
  void on_timer() override;

  // Callbacks only queue the reader's wake-up: one socket action often
  // brings the head, the body and the end of a small response, and the
  // reader should wake once for all three.
  void wake(Transfer* t);

 private:
  static int socket_cb(CURL*, curl_socket_t fd, int what, void* self, void* socketp);
  static int timer_cb(CURLM*, long timeout_ms, void* self);
  void action(curl_socket_t fd, int mask);
  void drain_done();
  void finish(Transfer* t, CURLcode rc);
  void flush();

  CURLM* multi_;
  rt::Reactor* reactor_ = nullptr;
  std::uint32_t id_ = 0;
  std::unordered_set<int> fds_;
  bool closing_ = false;
  std::vector<Transfer*> woken_;
  std::vector<Transfer*> finished_;
};

// What the copies of one PooledClient share: the settings, and the driver of
// the current process, replaced (not destroyed) in a forked child so that
// all copies there share the child's new connections.
struct PoolCore {
  PoolSettings settings;
  std::string ca_file;
  std::string ca_dir;
  std::atomic<PoolDriver*> driver;

  PoolCore(PoolSettings s, CURLM* multi) : settings(s), driver(new PoolDriver(multi)) {
    ca_file = env_or_empty("SSL_CERT_FILE");
    ca_dir = env_or_empty("SSL_CERT_DIR");
  }
  ~PoolCore();

  // This process's driver; null when libcurl cannot make a multi handle.
  PoolDriver* driver_here() noexcept;
};

namespace {

struct DriverDeletion {
  rt::Task task;
  PoolDriver* driver;
};

}  // namespace

PoolCore::~PoolCore() {
  PoolDriver* driver = this->driver.load(std::memory_order_acquire);
  if (driver->generation != rt::fork_generation()) return;  // the parent's: abandoned
  rt::Reactor* r = driver->bound.load(std::memory_order_acquire);
  if (r == nullptr) {
    delete driver;
    return;
  }
  if (!r->in_this_process()) return;  // bound to a worker left in the parent
  // The driver's sockets and timer belong to the worker: it goes there.
  auto* deletion = new DriverDeletion{{}, driver};
  deletion->task.run = [](rt::Task* task) {
    auto* d = reinterpret_cast<DriverDeletion*>(task);
    delete d->driver;
    delete d;
  };
  r->post(&deletion->task);
}

PoolDriver* PoolCore::driver_here() noexcept {
  const unsigned generation = rt::fork_generation();
  PoolDriver* d = driver.load(std::memory_order_acquire);
  while (d->generation != generation) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return nullptr;
    auto* fresh = new PoolDriver(multi);
    // The inherited driver is left as it is: no handle of it is cleaned up.
    if (driver.compare_exchange_strong(d, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;  // another thread of this process replaced it first
  }
  return d;
}

rt::Reactor& PoolDriver::bind() noexcept {
  rt::Reactor* r = bound.load(std::memory_order_acquire);
  if (r != nullptr) return *r;
  rt::ModuleRuntime* runtime = rt::ModuleRuntime::current();
  rt::Reactor* chosen =
      &(runtime != nullptr ? *runtime : rt::ModuleRuntime::fallback()).pick_reactor();
  if (bound.compare_exchange_strong(r, chosen, std::memory_order_acq_rel)) return *chosen;
  return *r;
}

void Transfer::touch() noexcept { last_activity.store(steady_now_ns(), std::memory_order_relaxed); }

Transfer::~Transfer() {
  if (easy != nullptr) curl_easy_cleanup(easy);
  if (header_list != nullptr) curl_slist_free_all(header_list);
}

void release(Transfer* t) noexcept {
  if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

PoolDriver::~PoolDriver() {
  closing_ = true;
  curl_multi_cleanup(multi_);
  if (reactor_ != nullptr) {
    for (int fd : fds_) reactor_->unwatch(fd);
    reactor_->remove_handler(id_);
  }
}

void PoolDriver::attach(rt::Reactor* reactor) {
  reactor_ = reactor;
  id_ = reactor->add_handler(this);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &PoolDriver::socket_cb);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &PoolDriver::timer_cb);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

int PoolDriver::socket_cb(CURL*, curl_socket_t fd, int what, void* self, void*) {
  auto* d = static_cast<PoolDriver*>(self);
  if (d->closing_) return 0;
  if (what == CURL_POLL_REMOVE) {
    d->reactor_->unwatch(fd);
    d->fds_.erase(fd);
    return 0;
  }
  std::uint32_t events = 0;
  if (what & CURL_POLL_IN) events |= EPOLLIN;
  if (what & CURL_POLL_OUT) events |= EPOLLOUT;
  bool known = !d->fds_.insert(fd).second;
  d->reactor_->watch(d->id_, fd, events, known);
  return 0;
}

int PoolDriver::timer_cb(CURLM*, long timeout_ms, void* self) {
  auto* d = static_cast<PoolDriver*>(self);
  if (d->closing_) return 0;
  if (timeout_ms < 0) {
    d->reactor_->disarm_timer(d->id_);
  } else {
    d->reactor_->arm_timer(d->id_,
                           rt::Reactor::Clock::now() + std::chrono::milliseconds(timeout_ms));
  }
  return 0;
}

void PoolDriver::on_io(int fd, std::uint32_t events) {
  int mask = 0;
  if (events & (EPOLLIN | EPOLLHUP)) mask |= CURL_CSELECT_IN;
  if (events & EPOLLOUT) mask |= CURL_CSELECT_OUT;
  if (events & EPOLLERR) mask |= CURL_CSELECT_ERR;
  action(fd, mask);
}

void PoolDriver::on_timer() { action(CURL_SOCKET_TIMEOUT, 0); }

void PoolDriver::action(curl_socket_t fd, int mask) {
  int running = 0;
  curl_multi_socket_action(multi_, fd, mask, &running);
  drain_done();
  flush();
}

void PoolDriver::wake(Transfer* t) {
  if (t->wake_queued) return;
  t->wake_queued = true;
  woken_.push_back(t);
}

void PoolDriver::flush() {
  for (Transfer* t : woken_) {
    t->wake_queued = false;
    t->progress.fetch_add(1, std::memory_order_release);
    std::lock_guard lock(t->mutex);
    if (t->reader_waiting) t->changed.notify_all();
  }
  woken_.clear();
  // Released only now: a woken transfer must outlive its wake-up.
  for (Transfer* t : finished_) release(t);
  finished_.clear();
}

void PoolDriver::drain_done() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    finish(t, msg->data.result);
  }
}

void PoolDriver::add(Transfer* t) {
  CURLMcode rc = curl_multi_add_handle(multi_, t->easy);
  if (rc != CURLM_OK) {
    std::lock_guard lock(t->mutex);
    t->finished = true;
    t->result = CURLE_FAILED_INIT;
    t->failure_detail = curl_multi_strerror(rc);
    t->changed.notify_all();
    release(t);
    return;
  }
  t->in_multi = true;
  // Adding sets a timeout of zero: the timer starts the transfer.
}

void PoolDriver::finish(Transfer* t, CURLcode rc) {
  curl_multi_remove_handle(multi_, t->easy);
  t->in_multi = false;
  long os_errno = 0;
  curl_easy_getinfo(t->easy, CURLINFO_OS_ERRNO, &os_errno);
  {
    std::lock_guard lock(t->mutex);
    t->finished = true;
    t->result = rc;
    t->os_errno = os_errno;
    t->failure_connected = t->connected.load(std::memory_order_relaxed);
    if (rc != CURLE_OK) {
      t->failure_detail = t->errbuf[0] != '\0' ? t->errbuf : curl_easy_strerror(rc);
    }
  }
  wake(t);
  finished_.push_back(t);
}

void PoolDriver::cancel(Transfer* t) {
  if (t->in_multi) {
    curl_multi_remove_handle(multi_, t->easy);
    t->in_multi = false;
    release(t);
  }
}

void PoolDriver::unpause(Transfer* t) {
  t->unpause_queued.store(false, std::memory_order_relaxed);
  // Resuming may deliver the bytes curl held back, through on_body.
  if (t->in_multi) curl_easy_pause(t->easy, CURLPAUSE_CONT);
  flush();
}

namespace {

// Header lines arrive one at a time; a blank line ends a block. Informational
// blocks (1xx other than 101) are dropped; the first final block is the head;
// lines after it are trailers.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t consumed = size * n;
  t->touch();
  std::string_view line(data, consumed);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const bool head_done = t->head_seen;
  if (line.starts_with("HTTP/") && !head_done) {
    t->pending_headers.clear();
    return consumed;
  }
  if (line.empty()) {
    if (head_done) return consumed;
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200 && code != 101) {
      t->pending_headers.clear();
      return consumed;
    }
    long version = 0;
    curl_easy_getinfo(t->easy, CURLINFO_HTTP_VERSION, &version);
    {
      std::lock_guard lock(t->mutex);
      t->status = static_cast<std::uint16_t>(code);
      t->http_version = version;
      t->headers = std::move(t->pending_headers);
      t->head_ready = true;
    }
    t->head_seen = true;
    t->driver->wake(t);
    return consumed;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return consumed;
  std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  Header h{std::string(name), std::string(value), false};
  if (head_done) {
    std::lock_guard lock(t->mutex);
    t->trailers.push_back(std::move(h));
  } else {
    t->pending_headers.push_back(std::move(h));
  }
  return consumed;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * n;
  {
    std::lock_guard lock(t->mutex);
    if (t->abandoned) return bytes == 0 ? 1 : 0;  // a short count aborts the transfer
    if (t->buffered.size() >= kHighWater) {
      t->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // A large body starts its buffer at a useful size instead of doubling.
    if (t->buffered.empty() && bytes >= (16 << 10)) t->buffered.reserve(kBufferStart);
    t->buffered.append(data, bytes);
  }
  t->driver->wake(t);
  return bytes;
}

int on_connected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->connected.store(true, std::memory_order_relaxed);
  return CURL_PREREQFUNC_OK;
}

// Called by libcurl as the transfer moves (and about once a second while it
// does not): bytes moved either way count as activity.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  if (down != t->seen_down || up != t->seen_up) {
    t->seen_down = down;
    t->seen_up = up;
    t->touch();
  }
  return 0;
}

std::string version_text(long v) {
  switch (v) {
    case CURL_HTTP_VERSION_1_0: return "HTTP/1.0";
    case CURL_HTTP_VERSION_2_0: return "HTTP/2";
    case CURL_HTTP_VERSION_3: return "HTTP/3";
    default: return "HTTP/1.1";
  }
}

// Configures the easy handle on the calling thread; only the worker touches
// it afterwards, until the transfer is finished.
bool configure(Transfer* t, const Request& r, const PoolCore& pool) {
  CURL* e = t->easy;
  bool ok = true;
  auto set = [&](CURLoption opt, auto value) {
    ok = ok && curl_easy_setopt(e, opt, value) == CURLE_OK;
  };
  set(CURLOPT_PRIVATE, static_cast<void*>(t));
  set(CURLOPT_URL, t->url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  set(CURLOPT_PIPEWAIT, 1L);
  set(CURLOPT_BUFFERSIZE, static_cast<long>(kBufferStart));
  set(CURLOPT_ERRORBUFFER, t->errbuf);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(t));
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(t));
  set(CURLOPT_PREREQFUNCTION, &on_connected);
  set(CURLOPT_PREREQDATA, static_cast<void*>(t));
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &on_progress);
  set(CURLOPT_XFERINFODATA, static_cast<void*>(t));
  if (!pool.ca_file.empty()) set(CURLOPT_CAINFO, pool.ca_file.c_str());
  if (!pool.ca_dir.empty()) set(CURLOPT_CAPATH, pool.ca_dir.c_str());
  if (pool.settings.timeout) {
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(pool.settings.timeout->count()));
  }
  if (pool.settings.connect_timeout) {
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pool.settings.connect_timeout->count()));
  }

  if (r.method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (r.method != "POST") {
    set(CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  // Methods that carry a body say so even when it is empty (Content-Length: 0).
  bool body_method = r.method == "POST" || r.method == "PUT" || r.method == "PATCH";
  if (r.body || body_method) {
    t->request_body = r.body;
    static const std::string kEmpty;
    const std::string& bytes = r.body ? *r.body : kEmpty;
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    set(CURLOPT_POSTFIELDS, bytes.data());
  }

  bool has_content_type = false;
  for (const Header& h : r.headers) {
    has_content_type = has_content_type || curl_strequal(h.name.c_str(), "Content-Type");
    // "Name;" is libcurl's form for a header with an empty value.
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    curl_slist* next = curl_slist_append(t->header_list, line.c_str());
    if (next == nullptr) return false;
    t->header_list = next;
  }
  // Never wait for 100-continue, and never invent a form content type.
  const char* suppressed[] = {"Expect:", has_content_type ? nullptr : "Content-Type:"};
  for (const char* line : suppressed) {
    if (line == nullptr) continue;
    curl_slist* next = curl_slist_append(t->header_list, line);
    if (next == nullptr) return false;
    t->header_list = next;
  }
  set(CURLOPT_HTTPHEADER, t->header_list);
  return ok;
}

ClientError transfer_error(const Transfer& t, ClientError::Kind kind) {
  // libcurl ends a transfer whose connection closed in the middle of the
  // head without an error: the message ended before it was complete.
  if (t.result == CURLE_OK) {
    return ClientError::other(kind, t.url, FailureClass::UnexpectedEof,
                              "the connection closed before the response head was complete");
  }
  return ClientError::transfer(kind, t.url, static_cast<int>(t.result),
                               static_cast<int>(t.os_errno),
                               t.failure_connected, t.failure_detail);
}

}  // namespace

// How a reader's wait ended.
enum class WaitEnd : std::uint8_t { Ready, Stalled, Interrupted };

// Waits until `ready` holds (checked under the transfer's mutex, held on
// entry and on return), until no bytes have moved for the pool's stall
// limit, or until the calling thread's interrupter reports a raised signal
// handler (polled every kInterruptPollPeriod, without the mutex). A local
// exchange answers within tens of microseconds, so the reader first watches
// the worker's progress counter for a short while: being woken from a sleep
// costs a trip through the scheduler, which on a busy machine is the larger
// part of a small request.
template <class Pred>
WaitEnd wait_for(Transfer& t, std::unique_lock<std::mutex>& lock, Pred ready) {
  if (ready()) return WaitEnd::Ready;
  std::uint32_t seen = t.progress.load(std::memory_order_acquire);
  lock.unlock();
  auto give_up = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  for (unsigned i = 1; t.progress.load(std::memory_order_acquire) == seen; ++i) {
    if (i % 64 == 0 && std::chrono::steady_clock::now() > give_up) break;
    cpu_relax();
  }
  lock.lock();
  using std::chrono::steady_clock;
  const auto stall_limit = t.pool->settings.stall_limit;
  rt::Interrupter* interrupter = rt::current_interrupter();
  WaitEnd end = WaitEnd::Ready;
  t.reader_waiting = true;
  while (!ready()) {
    const auto stall_at = steady_clock::time_point(std::chrono::nanoseconds(
                              t.last_activity.load(std::memory_order_relaxed))) +
                          stall_limit;
    const auto now = steady_clock::now();
    if (now >= stall_at) {
      end = WaitEnd::Stalled;
      break;
    }
    const auto until = interrupter ? std::min(stall_at, now + rt::kInterruptPollPeriod) : stall_at;
    if (t.changed.wait_until(lock, until, ready)) break;
    if (interrupter != nullptr) {
      lock.unlock();
      const bool raised = rt::poll_interrupt();
      lock.lock();
      if (raised) {
        end = WaitEnd::Interrupted;
        break;
      }
    }
  }
  t.reader_waiting = false;
  return end;
}

// The failure of a wait that did not end ready.
ClientError wait_error(const Transfer& t, WaitEnd end, ClientError::Kind kind) {
  if (end == WaitEnd::Interrupted) {
    return ClientError::other(kind, t.url, FailureClass::Other, "interrupted by a signal");
  }
  return ClientError::transfer(
      kind, t.url, CURLE_OPERATION_TIMEDOUT, 0, t.connected.load(std::memory_order_relaxed),
      "no data moved for " + text::duration_text(t.pool->settings.stall_limit));
}

// A transfer begun before a fork belongs to the parent's worker, which may
// have held its mutex or been changing its buffer at the moment of the fork:
// the child touches nothing of it.
bool inherited(const Transfer& t) noexcept {
  return !t.driver->bound.load(std::memory_order_acquire)->in_this_process();
}

void release_reader(Transfer* t) noexcept {
  if (inherited(*t)) return;  // abandoned with the parent's connections
  bool finished;
  {
    std::lock_guard lock(t->mutex);
    t->abandoned = true;
    finished = t->finished;
  }
  // The reader's hold passes to a task, so that the transfer (and its easy
  // handle, whose connection stays in the pool) is always freed on the
  // worker. A finished transfer can wait for the worker's next tick; an
  // unfinished one is taken out of the multi handle now.
  t->cancel_task.task.run = [](rt::Task* task) {
    Transfer* t = TransferTask::of(task);
    t->driver->cancel(t);
    release(t);
  };
  rt::Reactor* reactor = t->driver->bound.load(std::memory_order_acquire);
  if (finished) {
    reactor->post_lazy(&t->cancel_task.task);
  } else {
    reactor->post(&t->cancel_task.task);
  }
}

}  // namespace detail

using detail::Transfer;

std::expected<PooledClient, ClientError> PooledClient::create(PoolSettings settings) {
  if (!detail::ensure_curl_global()) {
    return std::unexpected(
        ClientError::other(ClientError::Kind::Builder, "", FailureClass::Other,
                           "libcurl could not be initialised"));
  }
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    return std::unexpected(ClientError::other(ClientError::Kind::Builder, "", FailureClass::Other,
                                              "libcurl could not create a connection pool"));
  }
  return PooledClient(std::make_shared<detail::PoolCore>(settings, multi));
}

std::expected<Response, ClientError> PooledClient::send(const Request& request) const {
  // A call whose signal handler raised sends nothing more.
  if (rt::interrupt_raised()) {
    return std::unexpected(ClientError::other(ClientError::Kind::Request,
                                              std::string(request.url.href()),
                                              FailureClass::Other, "interrupted by a signal"));
  }
  auto* t = new Transfer();
  t->pool = core_;
  t->url = std::string(request.url.href());
  t->easy = curl_easy_init();
  if (t->easy == nullptr || !detail::configure(t, request, *core_)) {
    std::string url = t->url;
    delete t;
    return std::unexpected(ClientError::other(ClientError::Kind::Request, url, FailureClass::Other,
                                              "libcurl refused the request's settings"));
  }

  t->driver = core_->driver_here();
  if (t->driver == nullptr) {
    std::string url = t->url;
    delete t;
    return std::unexpected(ClientError::other(ClientError::Kind::Request, url, FailureClass::Other,
                                              "libcurl could not create a connection pool"));
  }
  rt::Reactor& reactor = t->driver->bind();
  if (!reactor.in_this_process()) {
    // A runtime kept from before a fork: its worker threads exist only in the parent.
    std::string url = t->url;
    delete t;
    return std::unexpected(ClientError::other(
        ClientError::Kind::Request, url, FailureClass::Other,
        "the runtime running this request was started before this process was forked; its "
        "worker threads run only in the parent process"));
  }
  t->submit_task.task.run = [](rt::Task* task) {
    Transfer* t = detail::TransferTask::of(task);
    detail::PoolDriver* driver = t->driver;
    if (!driver->attached()) driver->attach(driver->bound.load(std::memory_order_acquire));
    driver->add(t);
  };
  t->touch();
  reactor.post(&t->submit_task.task);

  std::unique_lock lock(t->mutex);
  const auto end = detail::wait_for(*t, lock, [t] { return t->head_ready || t->finished; });
  if (!t->head_ready) {
    ClientError error = end == detail::WaitEnd::Ready
                            ? detail::transfer_error(*t, ClientError::Kind::Request)
                            : detail::wait_error(*t, end, ClientError::Kind::Request);
    lock.unlock();
    detail::release_reader(t);
    return std::unexpected(std::move(error));
  }
  Response response;
  response.status = t->status;
  response.version = detail::version_text(t->http_version);
  response.headers = std::move(t->headers);
  response.url = t->url;
  lock.unlock();
  response.body = Body(t);
  return response;
}

std::string PooledClient::debug_text() const {
  std::string t = "PooledClient { pool: ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(core_.get()));
  t += buf;
  if (!core_->ca_file.empty()) t += ", ca_file: " + text::debug_string(core_->ca_file);
  if (!core_->ca_dir.empty()) t += ", ca_dir: " + text::debug_string(core_->ca_dir);
  return t + " }";
}

// ---- Body ----

Body Body::from_bytes(std::string bytes) {
  Body b;
  b.bytes_ = std::move(bytes);
  return b;
}

Body::Body(Body&& other) noexcept
    : transfer_(std::exchange(other.transfer_, nullptr)),
      bytes_(std::move(other.bytes_)),
      failure_(std::move(other.failure_)) {
  other.bytes_.reset();
  other.failure_.reset();
}

Body& Body::operator=(Body&& other) noexcept {
  if (this != &other) {
    if (transfer_ != nullptr) detail::release_reader(transfer_);
    transfer_ = std::exchange(other.transfer_, nullptr);
    bytes_ = std::move(other.bytes_);
    failure_ = std::move(other.failure_);
    other.bytes_.reset();
    other.failure_.reset();
  }
  return *this;
}

Body::~Body() {
  if (transfer_ != nullptr) detail::release_reader(transfer_);
}

ClientError Body::give_up(ClientError error) {
  if (transfer_ != nullptr) detail::release_reader(std::exchange(transfer_, nullptr));
  bytes_.reset();
  failure_ = error;
  return error;
}

std::expected<std::optional<std::string>, ClientError> Body::next_chunk() {
  if (failure_) return std::unexpected(*failure_);
  if (transfer_ == nullptr) {
    if (!bytes_ || bytes_->empty()) return std::nullopt;
    std::string out = std::move(*bytes_);
    bytes_.reset();
    return out;
  }
  Transfer* t = transfer_;
  if (detail::inherited(*t)) {
    return std::unexpected(ClientError::other(
        ClientError::Kind::Body, t->url, FailureClass::Other,
        "the response was begun before this process was forked; only the parent process can "
        "read it"));
  }
  std::unique_lock lock(t->mutex);
  const auto end = detail::wait_for(*t, lock, [t] { return !t->buffered.empty() || t->finished; });
  if (end != detail::WaitEnd::Ready) {
    ClientError error = detail::wait_error(*t, end, ClientError::Kind::Body);
    lock.unlock();
    return std::unexpected(give_up(std::move(error)));
  }
  if (!t->buffered.empty()) {
    std::string out;
    out.swap(t->buffered);
    bool resume = t->paused;
    t->paused = false;
    lock.unlock();
    if (resume && !t->unpause_queued.exchange(true, std::memory_order_acq_rel)) {
      // The time the transfer spent paused for the reader is no stall.
      t->touch();
      t->refs.fetch_add(1, std::memory_order_relaxed);
      t->unpause_task.task.run = [](rt::Task* task) {
        Transfer* t = detail::TransferTask::of(task);
        t->driver->unpause(t);
        detail::release(t);
      };
      t->driver->bound.load(std::memory_order_acquire)->post(&t->unpause_task.task);
    }
    return out;
  }
  if (t->result != CURLE_OK) {
    return std::unexpected(detail::transfer_error(*t, ClientError::Kind::Body));
  }
  return std::nullopt;
}

std::expected<std::string, ClientError> Body::read_all(std::size_t max_bytes) {
  std::string all;
  for (;;) {
    auto chunk = next_chunk();
    if (!chunk) return std::unexpected(std::move(chunk).error());
    if (!*chunk) return all;
    if ((*chunk)->size() > max_bytes - all.size()) {
      // Abandoned here: the rest is neither read nor kept.
      std::string url = transfer_ != nullptr ? transfer_->url : std::string();
      return std::unexpected(give_up(ClientError::other(
          ClientError::Kind::Body, std::move(url), FailureClass::Other,
          "the body is larger than the limit of " + size_text(max_bytes))));
    }
    if (all.empty()) {
      all = std::move(**chunk);
    } else {
      all += **chunk;
    }
  }
}

Headers Body::trailers() const {
  if (transfer_ == nullptr || detail::inherited(*transfer_)) return {};
  std::lock_guard lock(transfer_->mutex);
  return transfer_->finished ? transfer_->trailers : Headers{};
}

}  // namespace qb::http
