// The fixture of the client's suites: each test reaches an agent of its own endpoint, so tests,
// runs and engineers on one machine never share one; the connection ends with the test.
#pragma once

#include <gtest/gtest.h>

#include <morvane/agent.h>
#include <morvane/morvane.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "protocol/handshake.h"
#include "remote/channel.h"
#include "remote/link.h"

#ifdef _WIN32
#include <process.h>
#define MORVANE_TEST_PID _getpid
#else
#include <unistd.h>
#define MORVANE_TEST_PID getpid
#endif

namespace Morvane::testing {

// An endpoint name no other test, run or engineer uses at the same time.
inline std::string uniqueEndpoint(const std::string& test) {
  static int counter = 0;
  return "test-" + std::to_string(MORVANE_TEST_PID()) + "-" + std::to_string(++counter) + "-" +
         test;
}

// Sets a variable of this process's environment, which the agents it starts from then on
// inherit ("" for none).
inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

inline constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154U);

class RemoteTest : public ::testing::Test {
 protected:
  RemoteTest() : endpoint(uniqueEndpoint("remote")) {
    options.endpoint = endpoint;
    options.callTimeLimit = std::chrono::seconds(30);
    // The agents that the tests start stay a little while after them, not the default 10 s.
    options.idleTime = std::chrono::seconds(2);
    setAgentOptions(options);
  }
  ~RemoteTest() override {
    remote::Channel::instance().disconnect();
    remote::announceProtocolVersionForTests(protocol::kProtocolVersion);
  }

  void use(const AgentOptions& changed) {
    options = changed;
    setAgentOptions(options);
  }

  // The AgentError message of a factory call, or "" when none was raised; its kind in `kind`.
  std::string agentErrorOfCreate() {
    kind.reset();
    std::unique_ptr<MRVSystemW> system;
    try {
      static_cast<void>(MRVSystemW::CreateSystemW(system));
    } catch (const AgentError& error) {
      EXPECT_EQ(system, nullptr);
      kind = error.kind();
      return error.what();
    }
    return "";
  }

  std::string endpoint;
  AgentOptions options;
  std::optional<AgentError::Kind> kind;
};

}  // namespace Morvane::testing
