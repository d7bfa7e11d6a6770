// Roots read from a FIFO: once per process, shared by concurrent callers
// under any name, bounded by the stall limit and the size limit, resumed,
// not lost, after the reader's interrupter raised, never split with a
// forked child under any name (nor with one that a handler run during the
// read forked), while a child whose name now stands for another stream
// reads that one, and never awaited by the thread that reads it.
#include "http/streamed_roots.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/trust_store.hpp"
#include "platform/child_process.hpp"
#include "platform/runtime/interrupt.hpp"

namespace {

using namespace std::chrono_literals;
namespace http = qb::http;
namespace rt = qb::rt;

// A self-signed certificate in PEM form: what a stream of roots holds.
constexpr const char* kPem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBhTCCASugAwIBAgIUQj+8KfW2OZ5z5kzs5EGWnaMRldswCgYIKoZIzj0EAwIw\n"
    "GDEWMBQGA1UEAwwNc3RyZWFtZWQgcm9vdDAeFw0yNjEyMTQwMjE5MzFaFw0zNjEy\n"
    "MTEwMjE5MzFaMBgxFjAUBgNVBAMMDXN0cmVhbWVkIHJvb3QwWTATBgcqhkjOPQIB\n"
    "BggqhkjOPQMBBwNCAARLcd8YMFq2X9lUYVx0YmRs+amEt9g39NLM6zBIxR7Yx3kF\n"
    "j29to6ecKsXoQ8ciPiVFBuNdeG7mk59Q4EgRjldro1MwUTAdBgNVHQ4EFgQUD+7J\n"
    "uyBWstW/KVt2f+l3j4let38wHwYDVR0jBBgwFoAUD+7JuyBWstW/KVt2f+l3j4le\n"
    "t38wDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiEAmW5ZuaQNpag9\n"
    "dsfOpONwG+7a9lXnDCne77hydYNKMLwCIFnplfoor5Knf/+rRIJmf80mGGechUeu\n"
    "bRlXq131/foX\n"
    "-----END CERTIFICATE-----\n";

// A FIFO of its own in a fresh directory, removed afterwards.
class Fifo {
 public:
  explicit Fifo(std::string name = "roots") : name_(std::move(name)) {
    std::array<char, 32> dir{"/tmp/qb-roots-XXXXXX"};
    dir_ = ::mkdtemp(dir.data());
    path_ = dir_ + "/" + name_;
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  }
  ~Fifo() {
    ::unlink(path_.c_str());
    ::unlink(link_path().c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }
  const std::string& name() const { return name_; }

  // A symbolic link to the FIFO, beside it.
  std::string link() const {
    EXPECT_EQ(::symlink(name_.c_str(), link_path().c_str()), 0);
    return link_path();
  }

  // Opens the writing end (waiting for a reader), writes `text`, and
  // closes it unless told to keep it open.
  int write(const std::string& text, bool close = true) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (close) ::close(fd);
    return fd;
  }

 private:
  std::string link_path() const { return dir_ + "/link"; }

  std::string name_;
  std::string dir_;
  std::string path_;
};

// Raises at its first poll.
class RaiseAtOnce final : public rt::Interrupter {
 public:
  bool poll() override { return true; }
};

TEST(StreamedRoots, ConcurrentCallersShareOneReadThatLaterCallersKeep) {
  Fifo fifo;
  const std::string pem = kPem;
  std::vector<const std::string*> got(4, nullptr);
  {
    std::vector<std::jthread> callers;
    for (std::size_t i = 0; i < got.size(); ++i) {
      callers.emplace_back([&, i] {
        auto roots = http::read_streamed_roots(fifo.path(), 10s);
        if (roots) got[i] = *roots;
      });
    }
    fifo.write(pem);
  }
  for (const std::string* roots : got) {
    ASSERT_NE(roots, nullptr);
    EXPECT_EQ(roots, got[0]);
  }
  EXPECT_EQ(*got[0], pem);
  // Read once: no writer comes again, and none is needed.
  auto again = http::read_streamed_roots(fifo.path(), 10s);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, got[0]);
}

TEST(StreamedRoots, AStreamThatCannotServeIsRefusedOnceForAll) {
  struct Case {
    std::string sent;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"", "is empty"},
      {"not a certificate\n", "holds no certificate in PEM form"},
  };
  for (const Case& c : cases) {
    Fifo fifo;
    std::jthread writer([&] { fifo.write(c.sent); });
    const http::TrustSetting setting{fifo.path(), ""};
    auto roots = setting.streamed_roots(10s);
    ASSERT_FALSE(roots);
    EXPECT_FALSE(roots.error().interrupted);
    EXPECT_EQ(roots.error().problem,
              "SSL_CERT_FILE is set to " + fifo.path() + ", which " + c.problem);
    writer.join();
    auto again = setting.streamed_roots(10s);  // no second open: it would wait
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().problem, roots.error().problem);
  }
}

TEST(StreamedRoots, NothingArrivingEndsAtTheStallLimit) {
  Fifo fifo;
  // Nobody writes; then a writer that stops halfway and holds the FIFO open.
  const auto start = std::chrono::steady_clock::now();
  auto roots = http::read_streamed_roots(fifo.path(), 200ms);
  ASSERT_FALSE(roots);
  EXPECT_EQ(roots.error().problem, "could not be read: nothing arrived for 200ms");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  Fifo held;
  int fd = -1;
  std::jthread writer([&] { fd = held.write(std::string(kPem).substr(0, 40), false); });
  auto half = http::read_streamed_roots(held.path(), 200ms);
  writer.join();
  ::close(fd);
  ASSERT_FALSE(half);
  EXPECT_EQ(half.error().problem, "could not be read: nothing arrived for 200ms");
}

TEST(StreamedRoots, AStreamPastTheSizeLimitIsRefusedAtOnce) {
  auto roots = http::read_streamed_roots("/dev/zero", 10s);
  ASSERT_FALSE(roots);
  EXPECT_EQ(roots.error().problem,
            "gave more than 4194304 bytes, the most read from a stream as trusted roots");
}

TEST(StreamedRoots, AnInterruptedReadIsResumedByTheNextCaller) {
  Fifo fifo;
  const std::string pem = kPem;
  const std::size_t half = pem.size() / 2;
  int fd = -1;
  std::jthread writer([&] { fd = fifo.write(pem.substr(0, half), false); });
  {
    RaiseAtOnce interrupter;
    rt::InterruptScope scope(&interrupter);
    // The first poll is due a period after the scope begins; the first
    // half arrives before it, then nothing more.
    auto roots = http::read_streamed_roots(fifo.path(), 10s);
    ASSERT_FALSE(roots);
    EXPECT_TRUE(roots.error().interrupted);
  }
  writer.join();
  ASSERT_EQ(::write(fd, pem.data() + half, pem.size() - half),
            static_cast<ssize_t>(pem.size() - half));
  ::close(fd);
  auto roots = http::read_streamed_roots(fifo.path(), 10s);
  ASSERT_TRUE(roots);
  EXPECT_EQ(**roots, pem);
}

// Records that its thread polled: a caller polls once it waits for the
// read (or reads itself), so the test knows it has asked.
class Polled final : public rt::Interrupter {
 public:
  bool poll() override {
    polled.store(true);
    return false;
  }
  std::atomic<bool> polled{false};
};

// Begins a read of `fifo` and gives it half of the roots: by a thread
// (which stores what it gets in `got`), or when `interrupted`, by a read
// that an interrupt ended (the stream stays open, half read, for the next
// caller). The writing end stays open: its descriptor is returned.
int begin_half_read(const Fifo& fifo, bool interrupted, std::jthread& reader,
                    std::atomic<const std::string*>& got) {
  const std::string pem = kPem;
  int fd = -1;
  std::jthread writer([&] { fd = fifo.write(pem.substr(0, pem.size() / 2), false); });
  if (interrupted) {
    RaiseAtOnce interrupter;
    rt::InterruptScope scope(&interrupter);
    EXPECT_FALSE(http::read_streamed_roots(fifo.path(), 10s));
  } else {
    reader = std::jthread([&fifo, &got] {
      auto roots = http::read_streamed_roots(fifo.path(), 10s);
      if (roots) got.store(*roots);
    });
  }
  writer.join();
  return fd;
}

// A second name of the stream, given while it is being read under the
// first, shares that read: two reads would each take part of the bytes and
// both fail. Later calls by either name are served from memory.
TEST(StreamedRoots, TwoNamesOfOneStreamShareItsReadInOneProcess) {
  const std::string pem = kPem;
  const std::size_t half = pem.size() / 2;
  for (const bool interrupted_first : {false, true}) {
    SCOPED_TRACE(interrupted_first ? "the first read was interrupted" : "a thread reads");
    Fifo fifo;
    const std::string link = fifo.link();
    std::atomic<const std::string*> first{nullptr};
    std::jthread reader;
    const int fd = begin_half_read(fifo, interrupted_first, reader, first);
    std::vector<std::expected<const std::string*, http::UnreadRoots>> others(2);
    std::array<Polled, 2> asked;
    std::vector<std::jthread> callers;
    for (const std::size_t i : {0u, 1u}) {
      callers.emplace_back([&, i] {
        rt::InterruptScope scope(&asked[i]);
        others[i] = http::read_streamed_roots(i == 0 ? link : fifo.dir() + "//roots", 10s);
      });
    }
    while (!asked[0].polled.load() || !asked[1].polled.load()) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(::write(fd, pem.data() + half, pem.size() - half),
              static_cast<ssize_t>(pem.size() - half));
    ::close(fd);
    callers.clear();
    if (interrupted_first) {
      first.store(others[0] ? *others[0] : nullptr);
    } else {
      reader.join();
    }
    ASSERT_NE(first.load(), nullptr);
    EXPECT_EQ(*first.load(), pem);
    for (const auto& other : others) {
      ASSERT_TRUE(other) << other.error().problem;
      EXPECT_EQ(*other, first.load());
    }
    // No writer comes again, and none is needed.
    for (const std::string& name : {link, fifo.path()}) {
      auto again = http::read_streamed_roots(name, 10s);
      ASSERT_TRUE(again) << name;
      EXPECT_EQ(*again, first.load());
    }
  }
}

// A call stopped before its work began (forked since the call began) never
// opens the stream and leaves no trace of a read: a later call of the
// process, or of a child of it, reads the stream whole.
TEST(StreamedRoots, ACallStoppedBeforeItBeganLeavesTheStreamUntouched) {
  using qb::testing::in_child;
  Fifo fifo;
  auto served_with_a_writer = [&] {
    std::jthread feeds([&] { fifo.write(kPem); });
    auto roots = http::read_streamed_roots(fifo.path(), 10s);
    return roots && **roots == kPem ? 0 : 1;
  };
  const rt::CallBegun call;
  EXPECT_EQ(in_child([&] {
              {
                rt::InterruptScope scope(nullptr);
                auto roots = http::read_streamed_roots(fifo.path(), 10s);
                if (roots || !roots.error().interrupted) return 1;
              }
              // Nobody holds the FIFO open for reading.
              if (::open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK) >= 0 || errno != ENXIO) return 2;
              return in_child(served_with_a_writer) == "exit 0" ? 0 : 3;
            }),
            "exit 0");
}

// The parent reads a FIFO by a relative name when it forks; in the child
// that name comes to stand for another FIFO, fed by the child's own writer:
// the child reads that one, and the parent's read stays whole.
TEST(StreamedRoots, AChildWhoseNameNowStandsForAnotherStreamReadsThatOne) {
  using qb::testing::in_child;
  const std::string pem = kPem;
  const std::size_t half = pem.size() / 2;
  struct Case {
    const char* name;  // of the case, and of its FIFO (a relative name is found by name)
    // Makes the name in the child's working directory another FIFO.
    bool (*elsewhere)(const Fifo& parents, const Fifo& other);
  };
  const Case cases[] = {
      {"the-child-changed-directory",
       [](const Fifo&, const Fifo& other) { return ::chdir(other.dir().c_str()) == 0; }},
      {"the-child-made-a-new-FIFO-under-the-name",
       [](const Fifo& parents, const Fifo&) {
         return ::unlink(parents.path().c_str()) == 0 && ::mkfifo(parents.path().c_str(), 0600) == 0;
       }},
  };
  std::array<char, 4096> cwd{};
  ASSERT_NE(::getcwd(cwd.data(), cwd.size()), nullptr);
  struct BackHome {  // also when an assertion ends the test early
    const char* dir;
    ~BackHome() { EXPECT_EQ(::chdir(dir), 0); }
  } back_home{cwd.data()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fifo fifo(c.name);
    Fifo other(c.name);
    ASSERT_EQ(::chdir(fifo.dir().c_str()), 0);
    int fd = -1;
    std::jthread writer([&] { fd = fifo.write(pem.substr(0, half), false); });
    std::atomic<const std::string*> got{nullptr};
    std::jthread reader([&] {
      auto roots = http::read_streamed_roots(c.name, 10s);
      if (roots) got.store(*roots);
    });
    writer.join();
    std::this_thread::sleep_for(50ms);  // the first half is read
    EXPECT_EQ(in_child(
                  [&] {
                    if (!c.elsewhere(fifo, other)) return 2;
                    std::jthread feeds([&] {
                      const int w = ::open(c.name, O_WRONLY | O_CLOEXEC);
                      if (w < 0) return;
                      const std::string text = kPem;
                      if (::write(w, text.data(), text.size()) < 0) {}
                      ::close(w);
                    });
                    auto roots = http::read_streamed_roots(c.name, 10s);
                    return roots && **roots == kPem ? 0 : 1;
                  },
                  5s),
              "exit 0");
    ASSERT_EQ(::write(fd, pem.data() + half, pem.size() - half),
              static_cast<ssize_t>(pem.size() - half));
    ::close(fd);
    reader.join();
    ASSERT_NE(got.load(), nullptr);
    EXPECT_EQ(*got.load(), pem);
    EXPECT_EQ(::chdir(cwd.data()), 0);  // before the directories go
  }
}

// A child forked while its parent reads never opens the stream, under
// whatever name it is given: it would take part of the bytes, and both
// would judge a piece. Its calls are refused at once; the parent's read
// goes on whole, and a child forked after it serves from memory.
TEST(StreamedRoots, AChildForkedDuringTheReadLeavesTheStreamToItsParent) {
  using qb::testing::in_child;
  const std::string pem = kPem;
  const std::size_t half = pem.size() / 2;
  const std::string refused =
      "was being read by the parent process when this one was forked, so this process cannot "
      "read it whole; make an HTTPS call before forking, or name a regular file";
  // A child that opens the stream instead waits on it: it is ended long
  // before the parent's read would stall.
  auto child_is_refused = [&](const std::string& path) {
    return in_child(
        [&] {
          auto roots = http::read_streamed_roots(path, 10s);
          return !roots && !roots.error().interrupted && roots.error().problem == refused ? 0 : 1;
        },
        2s);
  };
  for (const bool interrupted_first : {false, true}) {
    SCOPED_TRACE(interrupted_first ? "the parent's read was interrupted" : "a thread reads");
    Fifo fifo;
    std::jthread reader;
    std::atomic<const std::string*> got{nullptr};
    const int fd = begin_half_read(fifo, interrupted_first, reader, got);
    std::this_thread::sleep_for(50ms);  // the first half is read
    // The same stream through a descriptor of its own, which the child inherits.
    const int opened = ::open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    for (const std::string& name : {fifo.path(), fifo.dir() + "//roots", fifo.link(),
                                    "/proc/self/fd/" + std::to_string(opened)}) {
      EXPECT_EQ(child_is_refused(name), "exit 0") << name;
    }
    ::close(opened);
    ASSERT_EQ(::write(fd, pem.data() + half, pem.size() - half),
              static_cast<ssize_t>(pem.size() - half));
    ::close(fd);
    if (interrupted_first) {
      auto roots = http::read_streamed_roots(fifo.path(), 10s);
      ASSERT_TRUE(roots);
      got.store(*roots);
    } else {
      reader.join();
    }
    ASSERT_NE(got.load(), nullptr);
    EXPECT_EQ(*got.load(), pem);
    EXPECT_EQ(in_child([&] {
                auto roots = http::read_streamed_roots(fifo.path(), 10s);
                return roots && *roots == got.load() ? 0 : 1;
              }),
              "exit 0");
  }
}

// An interrupter whose poll runs a nested call for the same stream, as a
// signal handler making an HTTPS call does, inside a scope of its own with
// `nested` as the nested call's interrupter.
class AsksAgainWhenPolled final : public rt::Interrupter {
 public:
  AsksAgainWhenPolled(std::string path, rt::Interrupter* nested)
      : path_(std::move(path)), nested_(nested) {}
  bool poll() override {
    if (!asked_) {
      asked_ = true;
      polled.store(true);
      rt::InterruptScope scope(nested_);
      const auto start = std::chrono::steady_clock::now();
      auto roots = http::read_streamed_roots(path_, 10s);
      took_ = std::chrono::steady_clock::now() - start;
      if (!roots) nested_result_ = roots.error();
    }
    return false;
  }
  std::optional<http::UnreadRoots> nested_result_;
  std::chrono::steady_clock::duration took_{};
  std::atomic<bool> polled{false};

 private:
  std::string path_;
  rt::Interrupter* nested_;
  bool asked_ = false;
};

// Takes the refusal, as the binding layer's interrupter does.
class Refuses final : public rt::Interrupter {
 public:
  bool poll() override { return false; }
  bool refuse_reentry() override {
    refused = true;
    return true;
  }
  bool refused = false;
};

TEST(StreamedRoots, TheReadingThreadAskingAgainIsRefusedAtOnceAndItsReadGoesOn) {
  const std::string pem = kPem;
  Refuses refuses;
  RaiseAtOnce plain;  // has no refusal of its own
  struct Case {
    const char* name;
    rt::Interrupter* nested;
    bool interrupted;
    std::string problem;
  };
  const std::string own = "is being read by this same thread, which asked for it again while it "
                          "waited for it";
  const Case cases[] = {
      {"the interrupter refuses", &refuses, true, ""},
      {"no refusal of the interrupter's", &plain, false, own},
      {"no interrupter", nullptr, false, own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fifo fifo;
    AsksAgainWhenPolled outer(fifo.path(), c.nested);
    std::jthread writer([&] {
      while (!outer.polled.load()) std::this_thread::sleep_for(1ms);
      fifo.write(pem);
    });
    rt::InterruptScope scope(&outer);
    auto roots = http::read_streamed_roots(fifo.path(), 10s);
    ASSERT_TRUE(roots);
    EXPECT_EQ(**roots, pem);
    ASSERT_TRUE(outer.nested_result_);
    EXPECT_EQ(outer.nested_result_->interrupted, c.interrupted);
    EXPECT_EQ(outer.nested_result_->problem, c.problem);
    EXPECT_LT(outer.took_, 1s);
  }
  EXPECT_TRUE(refuses.refused);
}

// Forks from its first poll, as a signal handler calling os.fork() does,
// and leaves the child to go on with the read.
class ForksWhenPolled final : public rt::Interrupter {
 public:
  bool poll() override {
    if (!forked.load()) {
      std::fflush(nullptr);
      child = ::fork();
      forked.store(true);
    }
    return false;
  }
  std::atomic<bool> forked{false};
  pid_t child = -1;
};

TEST(StreamedRoots, AChildForkedByAHandlerDuringTheReadStopsReadingIt) {
  const std::string pem = kPem;
  const std::size_t half = pem.size() / 2;
  Fifo fifo;
  ForksWhenPolled forker;
  std::jthread writer([&] {
    const int fd = fifo.write(pem.substr(0, half), false);
    while (!forker.forked.load()) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(::write(fd, pem.data() + half, pem.size() - half),
              static_cast<ssize_t>(pem.size() - half));
    ::close(fd);
  });
  std::expected<const std::string*, http::UnreadRoots> roots;
  {
    rt::InterruptScope scope(&forker);
    roots = http::read_streamed_roots(fifo.path(), 10s);
  }
  if (forker.child == 0) {
    // The refusal, and later calls get the same at once, untouched by the
    // parent's entry or its lock.
    auto again = http::read_streamed_roots(fifo.path(), 10s);
    const bool refused = !roots && !again && again.error().problem == roots.error().problem &&
                         roots.error().problem.starts_with("was being read by the parent process");
    ::_exit(refused ? 0 : 1);
  }
  ASSERT_GT(forker.child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(forker.child, &status, 0), forker.child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(roots);
  EXPECT_EQ(**roots, pem);
}

}  // namespace
