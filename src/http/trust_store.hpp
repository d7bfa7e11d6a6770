// The roots a client trusts for TLS when SSL_CERT_FILE or SSL_CERT_DIR is
// set, read when the client is made, and what is wrong with a setting that
// no TLS call could get past. A broken setting is a local mistake, not a
// failing network: the calls of a client made under it fail at once with a
// text naming the variable, instead of being retried as failed connections.
// Judging a setting never waits on what it names and never reads what
// libcurl will have to read again: only a regular file is read ahead, and
// a file that is not one is read once, by the module (streamed_roots.hpp).
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "http/streamed_roots.hpp"

namespace qb::http {

struct TrustSetting {
  // The variables' values; empty when unset (an empty value counts as unset).
  std::string ca_file;  // SSL_CERT_FILE
  std::string ca_dir;   // SSL_CERT_DIR

  static TrustSetting from_environment();

  // What the file system says of the setting now, without waiting on it.
  struct Judgement {
    // Why no TLS handshake could succeed under it, as a text naming the
    // variable and its path ("SSL_CERT_FILE is set to /x, which does not
    // exist"); nothing when it can serve.
    std::optional<std::string> problem;
    // The file is a pipe, FIFO or device: its roots are read by
    // `streamed_roots`, never by libcurl.
    bool streamed = false;
  };

  // The file must be readable; a regular one must give something and hold
  // a certificate in PEM form (libcurl refuses every handshake otherwise),
  // while a stream is only looked at, not opened. The directory (or each
  // of a list, "/a:/b", as OpenSSL takes them) must hold no entry under a
  // subject-hash name that is not a regular file: OpenSSL opens such names
  // during a handshake, and a FIFO there would hold it for ever. Without a
  // file (beside one it only adds roots) it must also hold a certificate
  // under such a name, the only names OpenSSL looks up. Reads the file
  // system afresh.
  Judgement judge() const;

  // The roots of a streamed file (read_streamed_roots), or why there are
  // none, the problem named as `judge` names it.
  std::expected<const std::string*, UnreadRoots> streamed_roots(
      std::chrono::milliseconds stall_limit) const;

  // The text of libcurl's failure to load the roots, `detail` being its
  // words: what `judge` finds now, or else `detail` after the variable
  // that names the file.
  std::string load_failure(std::string_view detail) const;
};

namespace detail {

// Whether OpenSSL reads a certificate from `pem` as a trust store's PEM
// reader does.
bool holds_pem_certificate(std::string_view pem);
// "cannot be read ({the system's words for `error`})".
std::string cannot_read_text(int error);

}  // namespace detail

}  // namespace qb::http
