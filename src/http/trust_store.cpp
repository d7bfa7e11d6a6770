// Reading the trust variables, and judging the file and directory they name
// as OpenSSL will read them, without waiting on them or consuming them.
#include "http/trust_store.hpp"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <ranges>
#include <string_view>
#include <system_error>

namespace qb::http {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileVariable = "SSL_CERT_FILE";
constexpr const char* kDirVariable = "SSL_CERT_DIR";
constexpr const char* kHashedCertificate =
    "certificate under a subject-hash name (as `openssl rehash` names them)";

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

std::string cannot_read(const std::error_code& error) {
  return "cannot be read (" + error.message() + ")";
}

// Whether OpenSSL reads a certificate from the open file `f` (taken over)
// as the PEM reader of a trust store does (a "TRUSTED CERTIFICATE" counts,
// other blocks are passed over). Only the first is read: a client is
// judged at the cost of one, and a bundle that goes wrong further on fails
// its first load, once, by name. OpenSSL's error queue is left as it was
// found.
bool holds_certificate(std::FILE* f) {
  ERR_set_mark();
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_fp(f, BIO_CLOSE), &BIO_free);
  if (!bio) std::fclose(f);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      bio ? PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
  ERR_pop_to_mark();
  return certificate != nullptr;
}

std::string cannot_read(int error) {
  return cannot_read(std::error_code(error, std::generic_category()));
}

// What `path` is (the file a link leads to), or what keeps it from being
// looked at.
std::expected<struct stat, std::string> look_up(const std::string& path) {
  struct stat status = {};
  if (::stat(path.c_str(), &status) == 0) return status;
  if (errno == ENOENT) return std::unexpected("does not exist");
  return std::unexpected(cannot_read(errno));
}

// What is wrong with the file SSL_CERT_FILE names, or nothing. Only a
// regular file is read: it can be read again by libcurl, and reading it
// never waits. A FIFO, a pipe (a shell's `<(...)`) or a device would give
// its contents once, or make the reader wait for a writer; it is only
// checked for permission here, and libcurl's own load judges it, its
// failure still named.
std::optional<std::string> file_problem(const std::string& path) {
  const auto status = look_up(path);
  if (!status) return status.error();
  if (S_ISDIR(status->st_mode)) return "is a directory";
  if (!S_ISREG(status->st_mode)) {
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return cannot_read(errno);
    return std::nullopt;
  }
  // Opened without waiting, in case the name has meanwhile come to stand
  // for a FIFO, and judged by what was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return cannot_read(errno);
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file(::fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    ::close(fd);
    return cannot_read(error);
  }
  struct stat opened = {};
  if (::fstat(fd, &opened) != 0) return cannot_read(errno);
  if (!S_ISREG(opened.st_mode)) return std::nullopt;
  if (opened.st_size == 0) return "is empty";
  if (!holds_certificate(file.release())) return "holds no certificate in PEM form";
  return std::nullopt;
}

// A name OpenSSL's directory lookup tries: the subject hash (eight
// lower-case hex digits), a dot, and a sequence number ("5ed36f99.0").
bool is_hash_name(std::string_view name) {
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok = i < 8 ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')
                          : i == 8 || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// What is wrong with the directory SSL_CERT_DIR names, or nothing.
std::optional<std::string> dir_problem(const std::string& path) {
  const auto status = look_up(path);
  if (!status) return status.error();
  if (!S_ISDIR(status->st_mode)) return "is not a directory";
  std::error_code error;
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    if (is_hash_name(entry->path().filename().native())) return std::nullopt;
  }
  if (error) return cannot_read(error);
  return std::string("holds no ") + kHashedCertificate;
}

// The same for a list of directories, as OpenSSL takes them ("/a:/b"): it
// serves when one of them does.
std::optional<std::string> dirs_problem(const std::string& list) {
  std::optional<std::string> first;
  std::size_t listed = 0;
  for (const auto part : std::views::split(std::string_view(list), ':')) {
    if (part.empty()) continue;
    ++listed;
    auto wrong = dir_problem(std::string(std::string_view(part)));
    if (!wrong) return std::nullopt;
    if (!first) first = std::move(wrong);
  }
  if (listed > 1) return std::string("lists no directory that holds a ") + kHashedCertificate;
  return first.value_or("names no directory");
}

std::string named(const char* variable, const std::string& path, const std::string& problem) {
  return std::string(variable) + " is set to " + path + ", which " + problem;
}

}  // namespace

TrustSetting TrustSetting::from_environment() {
  return {env_or_empty(kFileVariable), env_or_empty(kDirVariable)};
}

std::string TrustSetting::load_failure(std::string_view detail) const {
  if (auto wrong = problem()) return std::move(*wrong);
  if (ca_file.empty()) return std::string(detail);
  return named(kFileVariable, ca_file, "could not be loaded: " + std::string(detail));
}

std::optional<std::string> TrustSetting::problem() const {
  if (!ca_file.empty()) {
    if (auto wrong = file_problem(ca_file)) return named(kFileVariable, ca_file, *wrong);
  } else if (!ca_dir.empty()) {
    if (auto wrong = dirs_problem(ca_dir)) return named(kDirVariable, ca_dir, *wrong);
  }
  return std::nullopt;
}

}  // namespace qb::http
