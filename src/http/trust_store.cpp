// Reading the trust variables, and judging the file and directory they name
// as OpenSSL will read them.
#include "http/trust_store.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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

// Whether OpenSSL reads a certificate from the file as the PEM reader of a
// trust store does (a "TRUSTED CERTIFICATE" counts, other blocks are passed
// over). Only the first is read: a client is made at the cost of one, and
// a bundle that goes wrong further on fails its first load, once, by name.
// OpenSSL's error queue is left as it was found.
bool holds_certificate(const std::string& path) {
  ERR_set_mark();
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "r"), &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      bio ? PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
  ERR_pop_to_mark();
  return certificate != nullptr;
}

// What `path` is, or what keeps it from being looked at.
std::expected<fs::file_status, std::string> look_up(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return std::unexpected("does not exist");
  if (error) return std::unexpected(cannot_read(error));
  return status;
}

// What is wrong with the file SSL_CERT_FILE names, or nothing.
std::optional<std::string> file_problem(const std::string& path) {
  const auto status = look_up(path);
  if (!status) return status.error();
  if (fs::is_directory(*status)) return "is a directory";
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    return cannot_read(std::error_code(errno, std::generic_category()));
  }
  // Only a regular file's size tells whether it is empty.
  std::error_code error;
  if (fs::is_regular_file(*status) && fs::file_size(path, error) == 0 && !error) return "is empty";
  if (!holds_certificate(path)) return "holds no certificate in PEM form";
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
  if (!fs::is_directory(*status)) return "is not a directory";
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
