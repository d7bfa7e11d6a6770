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

// Whether OpenSSL reads a certificate from `bio` as the PEM reader of a
// trust store does (a "TRUSTED CERTIFICATE" counts, other blocks are passed
// over). Only the first is read: a client is judged at the cost of one, and
// a bundle that goes wrong further on fails its first load, once, by name.
// OpenSSL's error queue is left as it was found.
bool first_certificate_reads(BIO* bio) {
  ERR_set_mark();
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      bio != nullptr ? PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr) : nullptr, &X509_free);
  ERR_pop_to_mark();
  return certificate != nullptr;
}

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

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

struct FileJudgement {
  std::optional<std::string> problem;
  bool streamed = false;
};

// What SSL_CERT_FILE names. A regular file is read (its first certificate):
// libcurl can read it again, and reading it never waits. A FIFO, a pipe (a
// shell's `<(...)`) or a device would give its contents once, or make its
// reader wait for a writer: it is only checked for permission here, and
// read once, with a call's wait, by read_streamed_roots.
FileJudgement judge_file(const std::string& path) {
  const auto status = look_up(path);
  if (!status) return {status.error()};
  if (S_ISDIR(status->st_mode)) return {"is a directory"};
  if (!S_ISREG(status->st_mode)) {
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return {cannot_read(errno)};
    return {std::nullopt, true};
  }
  // Opened without waiting, in case the name has meanwhile come to stand
  // for a FIFO, and judged by what was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {cannot_read(errno)};
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file(::fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    ::close(fd);
    return {cannot_read(error)};
  }
  struct stat opened = {};
  if (::fstat(fd, &opened) != 0) return {cannot_read(errno)};
  if (!S_ISREG(opened.st_mode)) return {std::nullopt, true};
  // Empty by what reading gives, not by the size: a file of /proc says 0
  // and still has contents.
  const int first = std::fgetc(file.get());
  if (first == EOF) {
    return {std::ferror(file.get()) ? cannot_read(errno) : std::string("is empty")};
  }
  std::ungetc(first, file.get());
  Bio bio(BIO_new_fp(file.get(), BIO_NOCLOSE), &BIO_free);
  if (!first_certificate_reads(bio.get())) return {"holds no certificate in PEM form"};
  return {};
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

// What a file of type `mode` is, for a text that refuses it.
std::string_view kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

struct DirJudgement {
  // An entry OpenSSL would open that could hold up a handshake.
  std::optional<std::string> hazard;
  // Why the directory serves no roots, when it serves none.
  std::optional<std::string> problem;
};

// What the directory SSL_CERT_DIR names holds under subject-hash names. An
// entry is looked at (after links), never opened; one whose link leads
// nowhere is only a name OpenSSL fails to open.
DirJudgement judge_dir(const std::string& path) {
  const auto status = look_up(path);
  if (!status) return {std::nullopt, status.error()};
  if (!S_ISDIR(status->st_mode)) return {std::nullopt, "is not a directory"};
  std::error_code error;
  bool holds = false;
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!is_hash_name(entry->path().filename().native())) continue;
    struct stat named = {};
    if (::stat(entry->path().c_str(), &named) != 0) continue;
    if (!S_ISREG(named.st_mode)) {
      return {"holds " + entry->path().native() + ", " + std::string(kind_of(named.st_mode)) +
              " under a subject-hash name, which OpenSSL would open during a handshake"};
    }
    holds = true;
  }
  if (error) return {std::nullopt, cannot_read(error)};
  if (holds) return {};
  return {std::nullopt, std::string("holds no ") + kHashedCertificate};
}

// The same for a list of directories, as OpenSSL takes them ("/a:/b"): it
// serves when one of them does, and no one of them may hold a hazard.
DirJudgement judge_dirs(const std::string& list) {
  std::optional<std::string> first;
  std::size_t listed = 0;
  bool serves = false;
  for (const auto part : std::views::split(std::string_view(list), ':')) {
    if (part.empty()) continue;
    ++listed;
    auto dir = judge_dir(std::string(std::string_view(part)));
    if (dir.hazard) return dir;
    serves = serves || !dir.problem;
    if (!first) first = std::move(dir.problem);
  }
  if (serves) return {};
  if (listed > 1) {
    return {std::nullopt, std::string("lists no directory that holds a ") + kHashedCertificate};
  }
  return {std::nullopt, first.value_or("names no directory")};
}

std::string named(const char* variable, const std::string& path, const std::string& problem) {
  return std::string(variable) + " is set to " + path + ", which " + problem;
}

}  // namespace

TrustSetting TrustSetting::from_environment() {
  return {env_or_empty(kFileVariable), env_or_empty(kDirVariable)};
}

std::string TrustSetting::load_failure(std::string_view detail) const {
  if (auto wrong = judge().problem) return std::move(*wrong);
  if (ca_file.empty()) return std::string(detail);
  return named(kFileVariable, ca_file, "could not be loaded: " + std::string(detail));
}

TrustSetting::Judgement TrustSetting::judge() const {
  Judgement judged;
  if (!ca_file.empty()) {
    auto file = judge_file(ca_file);
    if (file.problem) return {named(kFileVariable, ca_file, *file.problem)};
    judged.streamed = file.streamed;
  }
  if (!ca_dir.empty()) {
    auto dir = judge_dirs(ca_dir);
    if (dir.hazard) return {named(kDirVariable, ca_dir, *dir.hazard)};
    if (ca_file.empty() && dir.problem) return {named(kDirVariable, ca_dir, *dir.problem)};
  }
  return judged;
}

std::expected<const std::string*, UnreadRoots> TrustSetting::streamed_roots(
    std::chrono::milliseconds stall_limit) const {
  auto roots = read_streamed_roots(ca_file, stall_limit);
  if (!roots && !roots.error().interrupted) {
    roots.error().problem = named(kFileVariable, ca_file, roots.error().problem);
  }
  return roots;
}

namespace detail {

std::string cannot_read_text(int error) { return cannot_read(error); }

bool holds_pem_certificate(std::string_view pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  return first_certificate_reads(bio.get());
}

}  // namespace detail

}  // namespace qb::http
