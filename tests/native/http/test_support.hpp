// Shared pieces of the transport tests: a clock whose sleeps only move its
// own time forward, a fixed random word, a log receiver that keeps what it
// gets, and clients assembled with them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/client.hpp"
#include "http/log.hpp"

namespace qb::test {

class FakeClock final : public http::Clock {
 public:
  std::chrono::nanoseconds now() const override { return std::chrono::nanoseconds(now_.load()); }
  void sleep_for(std::chrono::nanoseconds pause) const override {
    now_ += pause.count();
    std::lock_guard lock(mutex_);
    sleeps_.push_back(pause);
  }
  void advance(std::chrono::nanoseconds d) { now_ += d.count(); }
  std::vector<std::chrono::nanoseconds> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::atomic<std::int64_t> now_{0};
  mutable std::mutex mutex_;
  mutable std::vector<std::chrono::nanoseconds> sleeps_;
};

class FixedRandom final : public http::RandomSource {
 public:
  explicit FixedRandom(std::uint64_t word) : word_(word) {}
  std::uint64_t next_u64() const override { return word_; }

 private:
  std::uint64_t word_;
};

class LogCapture final : public http::log::Receiver {
 public:
  void receive(const http::log::Event& e) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(e.message);
    targets_.emplace_back(e.target);
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::vector<std::string> targets_;
};

// Installs a capture for the life of the object.
class ScopedLogCapture {
 public:
  ScopedLogCapture() : capture_(std::make_shared<LogCapture>()) {
    http::log::set_receiver(capture_);
  }
  ~ScopedLogCapture() { http::log::set_receiver(nullptr); }
  LogCapture& operator*() const { return *capture_; }
  LogCapture* operator->() const { return capture_.get(); }

 private:
  std::shared_ptr<LogCapture> capture_;
};

struct TestClientOptions {
  std::shared_ptr<const http::RequestSigner> signer = std::make_shared<http::NoopSigner>();
  http::PoolSettings pool;
  http::RetryConfig retry;
  std::shared_ptr<const http::RequestService> service;  // null: the pooled one
  std::uint64_t random_word = 0;
};

// A client with the default retry settings on a fake clock.
inline http::HttpClient make_test_client(TestClientOptions options = {},
                                         std::shared_ptr<FakeClock>* clock_out = nullptr) {
  auto pool = http::PooledClient::create(options.pool).value();
  auto clock = std::make_shared<FakeClock>();
  if (clock_out != nullptr) *clock_out = clock;
  auto hooks = std::make_shared<http::RetryHooks>(
      http::RetryHooks{clock, std::make_shared<FixedRandom>(options.random_word)});
  auto service = options.service ? options.service
                                 : std::make_shared<const http::PooledRequestService>(pool);
  return http::HttpClient(options.signer, service, pool, options.retry, hooks);
}

}  // namespace qb::test
