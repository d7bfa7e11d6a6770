// libcurl configuration of pools and transfers.
#include "http/curl_setup.hpp"

#include <openssl/crypto.h>

#include <string>

#include "http/lane.hpp"
#include "http/pool_core.hpp"
#include "http/transfer.hpp"
#include "platform/runtime/once_cell.hpp"

namespace qb::http::detail {
namespace {

struct CurlGlobal {};

// Sets options of one easy handle, remembering whether libcurl refused any
// (after a refusal it sets nothing more).
struct Options {
  CURL* easy;
  bool ok = true;

  template <class V>
  void operator()(CURLoption option, V value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  }
};

}  // namespace

// curl_global_init is not thread-safe; it runs once per process. The
// runtime's workers outlive main(), so OpenSSL must not tear its state down
// at exit under a worker that is still closing a TLS connection. A child
// forked while a parent thread ran it would find libcurl's and OpenSSL's
// own state half made: the cell then waits rather than run them again,
// and callers make it where no fork comes (set_up_process).
bool ensure_curl_global() {
  static OnceCell<CurlGlobal, AfterFork::Wait> cell;
  auto done = cell.get_or_try_init([]() -> std::expected<CurlGlobal, CURLcode> {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) return std::unexpected(rc);
    return CurlGlobal{};
  });
  return done.has_value();
}

CURLM* new_multi(std::size_t max_host_connections) {
  CURLM* multi = curl_multi_init();
  if (multi != nullptr && max_host_connections > 0) {
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                      static_cast<long>(max_host_connections));
  }
  return multi;
}

namespace {

// A lane's handle reports to whichever transfer the lane serves, so its
// callbacks are told the lane once and find the transfer there.
// Between transfers nothing is reported (libcurl calls none of these then;
// the checks keep it so).
template <auto Callback>
std::size_t via_lane(char* data, std::size_t size, std::size_t n, void* lane) {
  Transfer* t = static_cast<Lane*>(lane)->current;
  return t != nullptr ? Callback(data, size, n, t) : 0;
}
int connected_via_lane(void* lane, char* a, char* b, int c, int d) {
  Transfer* t = static_cast<Lane*>(lane)->current;
  return t != nullptr ? on_connected(t, a, b, c, d) : CURL_PREREQFUNC_OK;
}
int progress_via_lane(void* lane, curl_off_t dt, curl_off_t dn, curl_off_t ut, curl_off_t un) {
  Transfer* t = static_cast<Lane*>(lane)->current;
  return t != nullptr ? on_progress(t, dt, dn, ut, un) : 0;
}

}  // namespace

bool configure_handle(CURL* e, const PoolCore& pool, bool tls, Lane* lane) {
  Options set{e};
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Only TLS can turn out to be HTTP/2: there a transfer waits for the first
  // connection to learn whether it multiplexes, rather than open a second.
  // Plain HTTP/1.1 never multiplexes, so a call finding every connection
  // busy opens another at once instead of queueing behind a slow one.
  set(CURLOPT_PIPEWAIT, tls ? 1L : 0L);
  set(CURLOPT_BUFFERSIZE, static_cast<long>(kBufferStart));
  set(CURLOPT_NOPROGRESS, 0L);
  if (lane != nullptr) {
    set(CURLOPT_HEADERFUNCTION, &via_lane<&on_header>);
    set(CURLOPT_WRITEFUNCTION, &via_lane<&on_body>);
    set(CURLOPT_PREREQFUNCTION, &connected_via_lane);
    set(CURLOPT_XFERINFOFUNCTION, &progress_via_lane);
    void* data = static_cast<void*>(lane);
    set(CURLOPT_HEADERDATA, data);
    set(CURLOPT_WRITEDATA, data);
    set(CURLOPT_PREREQDATA, data);
    set(CURLOPT_XFERINFODATA, data);
    set(CURLOPT_ERRORBUFFER, lane->errbuf);
    set(CURLOPT_SOCKOPTFUNCTION, &lane_socket_opened);
    set(CURLOPT_SOCKOPTDATA, data);
    set(CURLOPT_CLOSESOCKETFUNCTION, &lane_socket_closed);
    set(CURLOPT_CLOSESOCKETDATA, data);
  } else {
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_PREREQFUNCTION, &on_connected);
    set(CURLOPT_XFERINFOFUNCTION, &on_progress);
  }
  if (pool.settings.timeout) {
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(pool.settings.timeout->count()));
  }
  if (pool.settings.connect_timeout) {
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pool.settings.connect_timeout->count()));
  }
  return set.ok;
}

namespace {

// Without SSL_CERT_FILE and SSL_CERT_DIR, libcurl's defaults: the system's
// bundle and directory. With either, only the roots they name: the other
// default is switched off (null), so that a private CA is not trusted
// beside every public one. Roots read from a stream are given from memory,
// never by the file's name: libcurl would open it for every connection.
void set_trust(Options& set, const PoolCore& pool, const std::string* roots) {
  const TrustSetting& trust = pool.trust;
  if (trust.ca_file.empty() && trust.ca_dir.empty()) return;
  auto named = [](const std::string& path) { return path.empty() ? nullptr : path.c_str(); };
  if (roots != nullptr) {
    // libcurl keeps the pointer, not a copy: the roots outlive every handle.
    curl_blob blob{const_cast<char*>(roots->data()), roots->size(), CURL_BLOB_NOCOPY};
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAINFO_BLOB, &blob);
  } else {
    set(CURLOPT_CAINFO, named(trust.ca_file));
  }
  set(CURLOPT_CAPATH, named(trust.ca_dir));
}

// Sets the method and body from a plain GET without a body: dropping the
// body makes the handle a POST to libcurl, and HTTPGET then turns it back
// into a GET and clears HEAD, so the previous call's method and body are gone.
void set_method(Options& set, Transfer* t, const Request& r) {
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
  set(CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
  // Methods that carry a body say so even when it is empty (Content-Length: 0).
  const bool body_method = r.method == "POST" || r.method == "PUT" || r.method == "PATCH";
  if (r.body || body_method) {
    t->request_body = r.body;
    static const std::string kEmpty;
    const std::string& bytes = r.body ? *r.body : kEmpty;
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    set(CURLOPT_POSTFIELDS, bytes.data());
  }
  if (r.method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (r.method != "GET" && r.method != "POST") {
    set(CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
}

}  // namespace

bool configure_call(Transfer* t, const Request& r, curl_slist* headers, CallOptions& carried) {
  Options set{t->easy};
  if (t->lane == nullptr) {
    void* self = static_cast<void*>(t);
    set(CURLOPT_PRIVATE, self);
    set(CURLOPT_HEADERDATA, self);
    set(CURLOPT_WRITEDATA, self);
    set(CURLOPT_PREREQDATA, self);
    set(CURLOPT_XFERINFODATA, self);
    set(CURLOPT_ERRORBUFFER, t->errbuf);
  }
  // libcurl keeps the URL it was given until it is replaced. A lane gives
  // it parsed: libcurl then copies the parts instead of parsing the text at
  // every transfer.
  if (t->url != carried.url) {
    if (t->lane == nullptr) {
      set(CURLOPT_URL, t->url.c_str());
    } else if (curl_url_set(t->lane->url, CURLUPART_URL, t->url.c_str(), 0) == CURLUE_OK) {
      set(CURLOPT_CURLU, t->lane->url);
    } else {
      set.ok = false;
    }
  }
  const bool plain_get = r.method == "GET" && !r.body;
  if (!(plain_get && carried.plain_get)) set_method(set, t, r);
  if (headers != carried.headers) set(CURLOPT_HTTPHEADER, headers);
  const std::string* roots = t->pool->streamed_roots.load(std::memory_order_acquire);
  if (!carried.trust_set || roots != carried.roots) set_trust(set, *t->pool, roots);
  if (set.ok) {
    carried.headers = headers;
    carried.plain_get = plain_get;
    carried.url = t->url;
    carried.trust_set = true;
    carried.roots = roots;
  } else {
    carried = CallOptions{nullptr, false, {}, false, nullptr};
  }
  return set.ok;
}

curl_slist* header_list(const Headers& headers) {
  curl_slist* list = nullptr;
  auto append = [&list](const char* line) {
    curl_slist* next = curl_slist_append(list, line);
    if (next == nullptr) curl_slist_free_all(list);
    list = next;
    return next != nullptr;
  };
  bool has_content_type = false;
  std::string line;
  for (const Header& h : headers) {
    has_content_type = has_content_type || curl_strequal(h.name.c_str(), "Content-Type");
    // "Name;" is libcurl's form for a header with an empty value.
    line.assign(h.name);
    line += h.value.empty() ? ";" : ": ";
    line += h.value;
    if (!append(line.c_str())) return nullptr;
  }
  // Never wait for 100-continue, and never invent a form content type.
  if (!append("Expect:")) return nullptr;
  if (!has_content_type && !append("Content-Type:")) return nullptr;
  return list;
}

std::string version_text(long v) {
  switch (v) {
    case CURL_HTTP_VERSION_1_0: return "HTTP/1.0";
    case CURL_HTTP_VERSION_2_0: return "HTTP/2";
    case CURL_HTTP_VERSION_3: return "HTTP/3";
    default: return "HTTP/1.1";
  }
}

}  // namespace qb::http::detail
