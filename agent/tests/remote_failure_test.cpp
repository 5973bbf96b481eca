// The client and the agent as separate processes: a peer of another user refused,
// malformed messages dropping only their client, and every way a connection can fail ending in
// AgentError with a message that says what happened, never in a hang.
#include <gtest/gtest.h>

#include <morvane/agent.h>
#include <morvane/morvane.h>

#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "agent_process.h"
#include "protocol/handshake.h"
#include "raw_endpoint.h"
#include "remote/channel.h"
#include "remote/link.h"
#include "remote_fixture.h"
#include "transport/frames.h"

namespace Morvane {
namespace {

using namespace std::chrono_literals;
using testing::AgentProcess;
using testing::kClassNotRegistered;
using testing::RemoteTest;

// A raw connection to the agent of `endpoint`, greeted with this protocol version.
transport::Stream connectGreeted(asio::io_context& io, const std::string& endpoint) {
  transport::Stream stream = testing::connectRaw(io, endpoint);
  protocol::Writer hello(protocol::kHelloFields);
  protocol::writeHello(hello, {protocol::kProtocolVersion});
  transport::writeMessage(stream, hello.finish());
  static_cast<void>(transport::readMessage(stream));
  return stream;
}

TEST_F(RemoteTest, APeerOfAnotherUserIsRefused) {
  const AgentProcess agent(endpoint, {"--test-refuse-every-peer"});
  AgentOptions running = options;
  running.startAgent = false;
  use(running);
  const std::string message = agentErrorOfCreate();
  EXPECT_NE(message.find("the agent closed the connection"), std::string::npos) << message;
  EXPECT_EQ(kind, AgentError::Kind::refusing) << message;
  EXPECT_TRUE(agent.logs("only the agent's own user may connect")) << agent.log();
}

TEST_F(RemoteTest, AMalformedMessageDropsThatClientAlone) {
  const AgentProcess agent(endpoint, {});
  AgentOptions running = options;
  running.startAgent = false;
  use(running);
  std::unique_ptr<MRVSystemW> system;
  ASSERT_EQ(MRVSystemW::CreateSystemW(system), kClassNotRegistered);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  const std::vector<Case> cases{
      {"oversized", {0x01, 0x00, 0x00, 0x05}, "exceeds the limit"},
      {"not MessagePack", {0x02, 0x00, 0x00, 0x00, 0xC1, 0xC1}, "malformed"},
      {"an unknown operation",
       {0x05, 0x00, 0x00, 0x00, 0x92, 0xCD, 0x03, 0xE7, 0x01},
       "operation 999"},
      {"truncated", {0x10, 0x00, 0x00, 0x00, 0x92}, "ended early"},
  };
  for (const Case& c : cases) {
    asio::io_context io;
    transport::Stream raw = connectGreeted(io, endpoint);
    transport::writeMessage(raw, c.bytes);
    const bool readable = std::string(c.what) != "truncated" || testing::endSending(raw);
    // The agent closes the connection of the client that broke the protocol...
    if (readable) {
      std::array<uint8_t, 1> byte{};
      std::error_code error;
      asio::read(raw, asio::buffer(byte), error);
      EXPECT_TRUE(testing::closedByPeer(error)) << c.what << ": " << error.message();
    }
    EXPECT_TRUE(agent.logs(c.logged)) << c.what << "\n" << agent.log();
    // ...and goes on serving the others.
    EXPECT_EQ(MRVSystemW::CreateSystemW(system), kClassNotRegistered) << c.what;
  }
}

// A stand-in for an agent that greets and then never answers, or that dies on the first request
// (after `silence`).
class SilentAgent {
 public:
  SilentAgent(const std::string& endpoint, bool dieOnRequest,
              std::chrono::milliseconds silence = std::chrono::milliseconds(0))
      : endpoint_(io_, endpoint),
        thread_([this, dieOnRequest, silence] { serve(dieOnRequest, silence); }) {}
  ~SilentAgent() {
    done_ = true;
    endpoint_.close();
    thread_.join();
  }

 private:
  void serve(bool dieOnRequest, std::chrono::milliseconds silence) {
    std::optional<transport::Stream> stream = endpoint_.accept();
    if (!stream) return;
    static_cast<void>(transport::readMessage(*stream));
    protocol::Writer welcome(protocol::kWelcomeFields);
    protocol::writeWelcome(welcome, {protocol::kProtocolVersion, true, ""});
    transport::writeMessage(*stream, welcome.finish());
    static_cast<void>(transport::readMessage(*stream));
    if (dieOnRequest) {
      std::this_thread::sleep_for(silence);
      return;
    }
    while (!done_) std::this_thread::sleep_for(10ms);
  }

  asio::io_context io_;
  testing::StandInEndpoint endpoint_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_F(RemoteTest, ACallWithoutAnAnswerEndsAtTheTimeLimit) {
  const SilentAgent agent(endpoint, false);
  AgentOptions impatient = options;
  impatient.startAgent = false;
  impatient.callTimeLimit = 300ms;
  use(impatient);
  const auto started = std::chrono::steady_clock::now();
  const std::string message = agentErrorOfCreate();
  EXPECT_NE(message.find("no answer from the agent within 300 ms"), std::string::npos) << message;
  EXPECT_EQ(kind, AgentError::Kind::slow) << message;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// Without callTimeLimit, MORVANE_AGENT_TIMEOUT_MS sets the limit when it is a whole number of
// milliseconds; any other text is no limit of its own (the 60 s stand), so a call that an agent
// ends after a second is not ended at 300 ms.
TEST_F(RemoteTest, TheEnvironmentSetsTheTimeLimitOnlyAsAWholeNumberOfMilliseconds) {
  AgentOptions unlimited = options;
  unlimited.startAgent = false;
  unlimited.callTimeLimit = 0ms;
  use(unlimited);
  struct Case {
    const char* value;
    bool dies;
    const char* message;
    AgentError::Kind kind;
  };
  const Case cases[] = {
      {"300", false, "no answer from the agent within 300 ms", AgentError::Kind::slow},
      {"300ms", true, "the agent closed the connection", AgentError::Kind::stopped},
      {"-300", true, "the agent closed the connection", AgentError::Kind::stopped},
  };
  for (const auto& c : cases) {
    testing::setEnvironment("MORVANE_AGENT_TIMEOUT_MS", c.value);
    const SilentAgent agent(endpoint, c.dies, 1000ms);
    const std::string message = agentErrorOfCreate();
    EXPECT_NE(message.find(c.message), std::string::npos) << c.value << ": " << message;
    EXPECT_EQ(kind, c.kind) << c.value << ": " << message;
  }
  testing::setEnvironment("MORVANE_AGENT_TIMEOUT_MS", "");
}

TEST_F(RemoteTest, AnAgentThatDiesMidCallIsAnAgentError) {
  const SilentAgent agent(endpoint, true);
  AgentOptions running = options;
  running.startAgent = false;
  use(running);
  const std::string message = agentErrorOfCreate();
  EXPECT_NE(message.find("the agent closed the connection"), std::string::npos) << message;
  EXPECT_EQ(kind, AgentError::Kind::stopped) << message;
}

// A stand-in for an agent that greets and answers the first request with `answer`, in pieces
// `apart` after one another, and then stays silent until it ends.
class OddAgent {
 public:
  OddAgent(const std::string& endpoint, std::vector<std::vector<uint8_t>> answer,
           std::chrono::milliseconds apart)
      : endpoint_(io_, endpoint),
        thread_([this, answer = std::move(answer), apart] { serve(answer, apart); }) {}
  ~OddAgent() {
    done_ = true;
    endpoint_.close();
    thread_.join();
  }
  OddAgent(const OddAgent&) = delete;
  OddAgent& operator=(const OddAgent&) = delete;

 private:
  void serve(const std::vector<std::vector<uint8_t>>& answer, std::chrono::milliseconds apart) {
    std::optional<transport::Stream> stream = endpoint_.accept();
    if (!stream) return;
    try {
      static_cast<void>(transport::readMessage(*stream));
      protocol::Writer welcome(protocol::kWelcomeFields);
      protocol::writeWelcome(welcome, {protocol::kProtocolVersion, true, ""});
      transport::writeMessage(*stream, welcome.finish());
      static_cast<void>(transport::readMessage(*stream));
      for (const std::vector<uint8_t>& piece : answer) {
        transport::writeMessage(*stream, piece);
        std::this_thread::sleep_for(apart);
      }
    } catch (const transport::TransportError&) {
      // The client gave up before the answer was out.
    }
    while (!done_) std::this_thread::sleep_for(10ms);
  }

  asio::io_context io_;
  testing::StandInEndpoint endpoint_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// How a client takes answers that come in pieces, too long or too slowly: the create answered
// [Returned, 0x7F] (a result code the stand-in makes up), or the AgentError it raised.
TEST_F(RemoteTest, AnswersInPiecesAreTakenWholeOrRefused) {
  // [Returned, 0x7F] with its length prefix.
  const std::vector<uint8_t> whole{0x03, 0x00, 0x00, 0x00, 0x92, 0x00, 0x7F};
  // An answer of 200,000 bytes: [Returned, 0x7F, a byte string of 199,992 bytes].
  std::vector<uint8_t> large{0x40, 0x0D, 0x03, 0x00, 0x93, 0x00,
                             0x7F, 0xC6, 0x00, 0x03, 0x0D, 0x38};
  large.resize(4 + 200000, 0xAB);
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> pieces;
    std::chrono::milliseconds apart;
    const char* expected;  // in the AgentError's message; empty: none raised
    std::optional<AgentError::Kind> kind;
  };
  const std::vector<Case> cases{
      {"a prefix in two pieces",
       {{whole.begin(), whole.begin() + 2}, {whole.begin() + 2, whole.end()}},
       50ms,
       "",
       std::nullopt},
      {"a head, then the rest",
       {{whole.begin(), whole.begin() + 5}, {whole.begin() + 5, whole.end()}},
       50ms,
       "",
       std::nullopt},
#ifndef _WIN32
      // Seen at once where the answer is taken in one receive; a pipe's client finds it at the
      // next exchange, as a prefix.
      {"a byte after the answer",
       {{0x03, 0x00, 0x00, 0x00, 0x92, 0x00, 0x7F, 0x00}},
       0ms,
       "the agent's answer broke the protocol: 1 bytes after its end",
       AgentError::Kind::garbled},
#endif
      {"a prefix in three pieces, the last too late",
       {{whole.begin(), whole.begin() + 2},
        {whole.begin() + 2, whole.begin() + 3},
        {whole.begin() + 3, whole.end()}},
       250ms,
       "no answer from the agent within 300 ms",
       AgentError::Kind::slow},
      {"a large answer stalled halfway",
       {{large.begin(), large.begin() + 100000}},
       0ms,
       "no answer from the agent within 300 ms",
       AgentError::Kind::slow},
      {"a large answer arriving too slowly",
       {{large.begin(), large.begin() + 70000},
        {large.begin() + 70000, large.begin() + 140000},
        {large.begin() + 140000, large.end()}},
       200ms,
       "no answer from the agent within 300 ms",
       AgentError::Kind::slow},
  };
  for (const Case& c : cases) {
    const OddAgent agent(endpoint, c.pieces, c.apart);
    AgentOptions impatient = options;
    impatient.startAgent = false;
    impatient.callTimeLimit = 300ms;
    use(impatient);
    const auto started = std::chrono::steady_clock::now();
    const std::string message = agentErrorOfCreate();
    if (*c.expected == '\0') {
      EXPECT_EQ(message, "") << c.what;
    } else {
      EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    }
    EXPECT_EQ(kind, c.kind) << c.what << ": " << message;
    // The time limit holds for the whole answer, not for each piece of it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << c.what;
    remote::Channel::instance().disconnect();
  }
}

// A stand-in for an agent that ends as a client comes: it takes its endpoint away, then closes
// the connection before it greets.
TEST_F(RemoteTest, AnAgentEndingAsTheClientComesIsDyingWhenNoneMayStart) {
  asio::io_context io;
  auto stand = std::make_unique<testing::StandInEndpoint>(io, endpoint);
  std::thread ending([&] {
    std::optional<transport::Stream> stream = stand->accept();
    stand.reset();
#ifndef _WIN32
    std::filesystem::remove(transport::userEndpoint(transport::endpointName(endpoint)).socket);
#endif
  });
  AgentOptions running = options;
  running.startAgent = false;
  use(running);
  const std::string message = agentErrorOfCreate();
  ending.join();
  EXPECT_NE(message.find("was ending when this client came (starting one is switched off)"),
            std::string::npos)
      << message;
  EXPECT_EQ(kind, AgentError::Kind::dying) << message;
}

TEST_F(RemoteTest, AKilledAgentEndsEveryCallWithAnAgentError) {
  auto agent = std::make_unique<AgentProcess>(endpoint, std::vector<std::string>{});
  AgentOptions running = options;
  running.startAgent = false;
  use(running);
  std::atomic<bool> calling{true};
  std::string message;
  std::optional<AgentError::Kind> caught;
  std::thread caller([&] {
    while (calling) {
      std::unique_ptr<MRVSystemW> system;
      try {
        static_cast<void>(MRVSystemW::CreateSystemW(system));
      } catch (const AgentError& error) {
        caught = error.kind();
        message = error.what();
        return;
      }
    }
  });
  std::this_thread::sleep_for(100ms);
  agent->kill();
  const auto killed = std::chrono::steady_clock::now();
  while (message.empty() && std::chrono::steady_clock::now() - killed < 10s) {
    std::this_thread::sleep_for(10ms);
  }
  calling = false;
  caller.join();
  EXPECT_NE(message.find("Morvane agent: MRVSystemW::CreateSystemW: "), std::string::npos)
      << message;
  EXPECT_EQ(caught, AgentError::Kind::stopped) << message;
}

}  // namespace
}  // namespace Morvane
