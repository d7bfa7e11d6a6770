// Runs a test body in a forked child and tells how the child ended, so that
// a body that hangs or aborts fails its test instead of the whole run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace qb::testing {

// How `child` ended: "exit N", "signal N", or "hung" when it was still
// running after `limit` (it is killed then).
inline std::string wait_child(pid_t child,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return "waitpid failed";
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return "hung";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "stopped";
}

// Runs `body` in a child and tells how it ended (wait_child). `body`
// returns the child's exit code; the child leaves with _exit, running no
// destructor of the parent's.
template <class Body>
std::string in_child(Body body, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) ::_exit(body());
  return wait_child(child, limit);
}

}  // namespace qb::testing
