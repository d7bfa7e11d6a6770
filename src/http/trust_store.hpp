// The roots a client trusts for TLS when SSL_CERT_FILE or SSL_CERT_DIR is
// set, read when the client is made, and what is wrong with a setting that
// no TLS call could get past. A broken setting is a local mistake, not a
// failing network: the calls of a client made under it fail at once with a
// text naming the variable, instead of being retried as failed connections.
// Judging a setting never waits on what it names and never reads what
// libcurl will have to read again: only a regular file is read ahead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::http {

struct TrustSetting {
  // The variables' values; empty when unset (an empty value counts as unset).
  std::string ca_file;  // SSL_CERT_FILE
  std::string ca_dir;   // SSL_CERT_DIR

  static TrustSetting from_environment();

  // Why no TLS handshake could succeed under this setting, as a text naming
  // the variable and its path ("SSL_CERT_FILE is set to /x, which does not
  // exist"); nothing when it can serve. The file must be readable and, when
  // it is a regular file, hold a certificate in PEM form (libcurl refuses
  // every handshake otherwise); a pipe, FIFO or device is left to libcurl.
  // The directory (or one of a list, "/a:/b", as OpenSSL takes them) is
  // judged only without a file (beside one it only adds roots) and must
  // hold a certificate under a subject-hash name, the only names OpenSSL
  // looks up. Reads the file system afresh.
  std::optional<std::string> problem() const;

  // The text of libcurl's failure to load the roots, `detail` being its
  // words: what `problem` finds now, or else `detail` after the variable
  // that names the file.
  std::string load_failure(std::string_view detail) const;
};

}  // namespace qb::http
