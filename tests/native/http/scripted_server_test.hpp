// A test suite whose tests share one scripted server, started once for the
// suite and cleared (script, default reply, recorded requests) before each test.
#pragma once

#include <gtest/gtest.h>

#include "peer_process.hpp"

namespace qb::test {

class ScriptedServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ScriptedServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { server_->clear(); }

  static inline ScriptedServer* server_ = nullptr;
};

}  // namespace qb::test
