// Hostile and careless clients against a live agent: each case checks that a well-behaved
// client is served before, during and after it, that the agent drops that connection alone (with
// its log line), and that the agent's memory stays within the case's bound. The limits are those
// that docs/agent.md gives, written here as numbers.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "agent_process.h"
#include "process_memory.h"
#include "protocol/handshake.h"
#include "raw_endpoint.h"
#include "remote/link.h"
#include "remote_fixture.h"
#include "transport/frames.h"

namespace Morvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AgentProcess;
using testing::kClassNotRegistered;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A build with the address sanitizer: no memory bounds, and its own checks need descriptors.
using testing::kSanitized;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// A length prefix announcing `length` bytes.
std::vector<uint8_t> prefixOf(std::size_t length) {
  std::vector<uint8_t> prefix(protocol::kLengthBytes);
  for (std::size_t i = 0; i < prefix.size(); ++i) prefix[i] = static_cast<uint8_t>(length >> 8 * i);
  return prefix;
}

void send(transport::Stream& stream, const std::vector<uint8_t>& bytes) {
  asio::write(stream, asio::buffer(bytes));
}

// The agent's answer to a greeting of this protocol version.
protocol::Welcome greet(transport::Stream& stream) {
  protocol::Writer hello(protocol::kHelloFields);
  protocol::writeHello(hello, {protocol::kProtocolVersion});
  transport::writeMessage(stream, hello.finish());
  const protocol::MessageBytes answer = transport::readMessage(stream);
  protocol::Reader reader(answer);
  return protocol::readWelcome(reader);
}

// Whether the agent closes `stream` within `limit` (a read ends with its error), and when.
bool closesWithin(asio::io_context& io, transport::Stream& stream, std::chrono::milliseconds limit,
                  Clock::time_point* when = nullptr) {
  std::array<uint8_t, 1> byte{};
  bool closed = false;
  asio::async_read(stream, asio::buffer(byte), [&](std::error_code error, std::size_t) {
    closed = testing::closedByPeer(error);
    if (when != nullptr) *when = Clock::now();
  });
  io.restart();
  io.run_for(limit);
  if (!io.stopped()) {
    std::error_code ignored;
    stream.close(ignored);
    io.restart();
    io.run();
  }
  return closed;
}

class HostileClients : public testing::RemoteTest {
 protected:
  // An agent of this test's endpoint with `arguments`, the client set to use it, and its memory
  // once it has served the client's first call.
  void start(const std::vector<std::string>& arguments,
             const std::vector<std::string>& through = {}) {
    agent = std::make_unique<AgentProcess>(endpoint, arguments, through);
    AgentOptions running = options;
    running.startAgent = false;
    use(running);
    ASSERT_TRUE(served());
    pid = agent->pid();
    before = testing::memoryOf(pid);
  }

  // The well-behaved client: a factory call answered by the agent.
  static bool served() {
    std::unique_ptr<MRVSystemW> system;
    try {
      return MRVSystemW::CreateSystemW(system) == kClassNotRegistered;
    } catch (const AgentError& error) {
      ADD_FAILURE() << error.what();
      return false;
    }
  }

  // The well-behaved client on a connection of its own, once the agent has room again (the
  // threads of closed connections end within moments): within 5 s.
  static bool servedOnANewConnection() {
    remote::Channel::instance().disconnect();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::unique_ptr<MRVSystemW> system;
      try {
        if (MRVSystemW::CreateSystemW(system) == kClassNotRegistered) return true;
      } catch (const AgentError&) {
        std::this_thread::sleep_for(50ms);
      }
    }
    return false;
  }

  // The growth of the agent's memory since start(), resident at its peak and held now, each
  // at most its bound: `threads` client threads' worth (their stacks: 1 MiB resident, as Wine
  // commits them; 1 MiB held, the client thread's stack of 512 KiB and a little) plus `more`
  // resident and held. Skipped where the system does not tell another process's memory.
  void expectMemoryWithin(std::size_t threads, std::size_t more) const {
    const std::size_t residentBound = threads * kMiB + more;
    const std::size_t heldBound = threads * kMiB + more;
    const auto after = testing::memoryOf(pid);
    if (kSanitized) {
      std::cout << "a sanitizer's build: the agent's memory bound is not checked\n";
      return;
    }
    if (!before || !after) {
      std::cout << "the agent's memory is not known here: its bound is not checked\n";
      return;
    }
    std::cout << "the agent's memory grew by " << (after->peak - before->peak) / 1024
              << " KiB at its resident peak, by " << (after->held - before->held) / 1024
              << " KiB held\n";
    EXPECT_LE(after->peak, before->peak + residentBound)
        << "peak resident " << after->peak / kMiB << " MiB, at start " << before->peak / kMiB;
    EXPECT_LE(after->held, before->held + heldBound)
        << "held " << after->held / kMiB << " MiB, at start " << before->held / kMiB;
  }

  std::unique_ptr<AgentProcess> agent;
  int64_t pid = 0;
  std::optional<testing::ProcessMemory> before;
  asio::io_context io;
};

TEST_F(HostileClients, OpenAndCloseAtOnceFiveHundredTimes) {
  start({});
  for (int i = 0; i < 500; ++i) {
    transport::Stream stream = testing::connectRaw(io, endpoint);
    stream.close();
    if (i % 100 == 0) {
      EXPECT_TRUE(served()) << "after " << i;
    }
  }
  EXPECT_TRUE(served());
  // Each closed connection costs its thread's stack for a moment: at most those of the limit's
  // 64 threads at once, however many come and go.
  expectMemoryWithin(64, 16 * kMiB);
  std::cout << "connections dropped at their accepting: "
            << count(agent->log(), "a connection dropped at its accepting") << "\n";
  EXPECT_EQ(agent->log().find("ended:"), std::string::npos) << agent->log();
}

// A burst: 8 clients connect 40 times each while 2 others open and close at once 300 times each.
// The endpoint never seems gone (on Windows the pipe always has an instance: the next one is made
// before one is taken up or dropped), so no client takes the agent for absent: with starting
// switched off, such a client would fail with "no agent serves".
TEST_F(HostileClients, ABurstOfClientsAmongOthersThatCloseAtOnceAllFindTheAgent) {
  start({});
  AgentOptions onlyThisAgent = options;
  onlyThisAgent.startAgent = false;
  std::mutex guard;
  std::vector<std::string> failures;
  std::atomic<int> welcomed{0};
  std::vector<std::thread> threads;
  for (int careless = 0; careless < 4; ++careless) {
    threads.emplace_back([this] {
      asio::io_context own;
      for (int i = 0; i < 300; ++i) {
        try {
          testing::connectRaw(own, endpoint).close();
        } catch (const std::exception&) {
          // A careless client gives up; only the well-behaved ones count.
        }
      }
    });
  }
  for (int client = 0; client < 2; ++client) {
    threads.emplace_back([&] {
      for (int i = 0; i < 160; ++i) {
        try {
          const remote::Link link(onlyThisAgent);
          ++welcomed;
        } catch (const std::exception& error) {
          const std::lock_guard<std::mutex> lock(guard);
          failures.emplace_back(error.what());
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::cout << "connections dropped at their accepting: "
            << count(agent->log(), "a connection dropped at its accepting") << "\n";
  EXPECT_EQ(welcomed, 320);
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures.front();
  EXPECT_TRUE(served());
  EXPECT_EQ(agent->log().find("ended:"), std::string::npos) << agent->log();
}

// A pipe whose only instance stays taken (a stand-in that makes no other) is busy: the client
// waits for an instance up to its bound of 10,000 ms, and then fails as with a slow agent, never
// taking it for absent (which would start another agent) nor waiting for ever. Only a pipe can be
// busy: a socket's listener queues the connection.
TEST_F(HostileClients, APipeThatStaysBusyIsWaitedForUpToTenSeconds) {
#ifndef _WIN32
  GTEST_SKIP() << "a socket is never busy";
#else
  testing::StandInEndpoint standIn(io, endpoint);
  transport::Stream taken = testing::connectRaw(io, endpoint);
  AgentOptions onlyThisAgent = options;
  onlyThisAgent.startAgent = false;
  const Clock::time_point began = Clock::now();
  try {
    const remote::Link link(onlyThisAgent);
    ADD_FAILURE() << "connected to a busy pipe";
  } catch (const remote::LinkError& error) {
    EXPECT_EQ(error.kind, AgentError::Kind::slow) << error.what();
    EXPECT_NE(std::string(error.what()).find("stayed busy for 10000 ms"), std::string::npos)
        << error.what();
  }
  const auto waited = Clock::now() - began;
  EXPECT_GE(waited, 10000ms);
  EXPECT_LT(waited, 20000ms);
#endif
}

TEST_F(HostileClients, CutFramesDropTheirClientAlone) {
  start({});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  std::vector<uint8_t> cutMessage = prefixOf(100);
  cutMessage.resize(cutMessage.size() + 10, 0x90);
  const std::vector<Case> cases{
      {"half a length prefix", {0x10, 0x00}, "a length prefix cut short"},
      {"10 of 100 bytes", cutMessage, "a message of 100 bytes ended early"},
  };
  for (const Case& c : cases) {
    for (const bool greeted : {false, true}) {
      transport::Stream stream = testing::connectRaw(io, endpoint);
      if (greeted) {
        ASSERT_TRUE(greet(stream).accepted);
      }
      send(stream, c.bytes);
      stream.close();
      EXPECT_TRUE(served()) << c.what;
    }
    EXPECT_TRUE(agent->logs(c.logged)) << c.what << "\n" << agent->log();
  }
  expectMemoryWithin(4, 8 * kMiB);
}

// 40 connections that announce 64 MiB each and send nothing more: before, the agent reserved the
// 64 MiB of each (2.5 GiB in all, beyond what a 32-bit process can hold); now 64 KiB each, until
// the message time limit (here 2,000 ms) ends them.
TEST_F(HostileClients, ALyingLengthPrefixHoldsLittleAndEndsAtTheMessageTimeLimit) {
  start({"--message-time-limit-ms", "2000"});
  std::vector<transport::Stream> liars;
  for (int i = 0; i < 40; ++i) {
    liars.push_back(testing::connectRaw(io, endpoint));
    ASSERT_TRUE(greet(liars.back()).accepted);
  }
  const Clock::time_point sent = Clock::now();
  for (transport::Stream& liar : liars) send(liar, prefixOf(64 * kMiB));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(served());
  // 40 threads' stacks and 64 KiB of room each.
  expectMemoryWithin(40, 16 * kMiB);
  Clock::time_point closed{};
  for (transport::Stream& liar : liars) {
    ASSERT_TRUE(closesWithin(io, liar, 10s, &closed));
    EXPECT_GE(closed - sent, 2000ms);
  }
  EXPECT_TRUE(agent->logs("dropped: a message not whole within 2000 ms")) << agent->log();
  EXPECT_TRUE(served());
}

// A message of 8 arrays of 1,048,576 one-byte integers each (8 MiB), each array within the list
// limit: its decoded form would take 12 bytes a value (96 MiB); the agent refuses it for its count
// before it makes any.
TEST_F(HostileClients, AMessageOfManySmallValuesIsRefusedBeforeItsDecoding) {
  start({});
  std::vector<uint8_t> payload{0x98};
  for (int i = 0; i < 8; ++i) {
    payload.insert(payload.end(), {0xDD, 0x00, 0x10, 0x00, 0x00});
    payload.resize(payload.size() + 1048576, 0x01);
  }
  std::vector<uint8_t> message = prefixOf(payload.size());
  message.insert(message.end(), payload.begin(), payload.end());
  transport::Stream stream = testing::connectRaw(io, endpoint);
  ASSERT_TRUE(greet(stream).accepted);
  send(stream, message);
  EXPECT_TRUE(closesWithin(io, stream, 10s));
  EXPECT_TRUE(agent->logs("arrays hold more than")) << agent->log();
  EXPECT_TRUE(served());
  // The message's room, 8 MiB, and the smaller rooms it grew through, which the heap keeps
  // (its decoded form would have been 96 MiB).
  expectMemoryWithin(1, 32 * kMiB);
}

// A connection that never greets is ended at the greeting time limit, 10,000 ms by default, and
// not before.
TEST_F(HostileClients, SilenceAfterConnectingEndsAtTheGreetingTimeLimit) {
  start({});
  transport::Stream silent = testing::connectRaw(io, endpoint);
  const Clock::time_point connected = Clock::now();
  std::thread wellBehaved([this] {
    for (int i = 0; i < 10; ++i) {
      EXPECT_TRUE(served());
      std::this_thread::sleep_for(500ms);
    }
  });
  Clock::time_point closed{};
  EXPECT_TRUE(closesWithin(io, silent, 30s, &closed));
  wellBehaved.join();
  EXPECT_GE(closed - connected, 10000ms);
  EXPECT_TRUE(agent->logs("dropped: no greeting within 10000 ms")) << agent->log();
  EXPECT_TRUE(served());
}

// 64 clients at once by default: the 64th is served, the 65th refused with a message that its
// caller sees; once one has gone, the next is served again.
TEST_F(HostileClients, TheConnectionLimitIsSixtyFourClients) {
  start({});
  // The client's own connection ends, so that it can be the 65th.
  remote::Channel::instance().disconnect();
  std::vector<transport::Stream> others;
  for (int i = 0; i < 64; ++i) {
    others.push_back(testing::connectRaw(io, endpoint));
    ASSERT_TRUE(greet(others.back()).accepted) << "client " << i + 1;
  }
  const std::string refused = agentErrorOfCreate();
  EXPECT_NE(refused.find("the agent refused this client: the agent serves its limit of 64 clients"),
            std::string::npos)
      << refused;
  EXPECT_TRUE(agent->logs("refused a client: 64 clients are served already")) << agent->log();

  others.pop_back();
  EXPECT_TRUE(servedOnANewConnection());
  // Now 64 again: one more raw connection is refused at its greeting.
  transport::Stream extra = testing::connectRaw(io, endpoint);
  const protocol::Welcome welcome = greet(extra);
  EXPECT_FALSE(welcome.accepted);
  EXPECT_NE(welcome.reason.find("limit of 64 clients"), std::string::npos) << welcome.reason;
  EXPECT_TRUE(served());
  expectMemoryWithin(65, 16 * kMiB);
}

// An echo request (the transport's ping-pong) whose payload is `length` bytes: [3, 0, bytes, 1].
std::vector<uint8_t> echoOf(std::size_t length) {
  protocol::Writer out(4);
  out.unsignedInteger(3);
  out.unsignedInteger(0);
  // The payload's other bytes: the array's, the two numbers', the byte string's 5-byte header
  // and the answer's length.
  const std::span<uint8_t> bytes = out.binary(length - 9);
  std::fill(bytes.begin(), bytes.end(), uint8_t{0xAB});
  out.unsignedInteger(1);
  const std::span<const uint8_t> message = out.finish();
  return {message.begin(), message.end()};
}

// Sends `bytes` on a connection of its own (on a thread, since the agent may stop reading it) and
// reads until the agent answers or closes; `answered` and `when` say which and when.
std::thread sender(const std::string& endpoint, std::vector<uint8_t> bytes, bool& answered,
                   Clock::time_point& when) {
  return std::thread([&endpoint, bytes = std::move(bytes), &answered, &when] {
    asio::io_context own;
    transport::Stream stream = testing::connectRaw(own, endpoint);
    if (!greet(stream).accepted) return;
    std::error_code ended;
    asio::write(stream, asio::buffer(bytes), ended);
    std::array<uint8_t, protocol::kLengthBytes> prefix{};
    asio::read(stream, asio::buffer(prefix), ended);
    answered = !ended;
    when = Clock::now();
  });
}

// The room of incoming messages is shared, here 8 MiB (8,388,608 bytes): while one client's
// 7 MiB message is under way, another's 4 MiB one waits for room, and the first is dropped at its
// time limit.
TEST_F(HostileClients, IncomingMessagesShareTheirLimit) {
  start({"--incoming-limit-mib", "8", "--message-time-limit-ms", "2000"});
  std::vector<uint8_t> cut = prefixOf(7 * kMiB);
  cut.resize(cut.size() + 6 * kMiB, 0xC0);
  bool firstAnswered = false;
  bool secondAnswered = false;
  Clock::time_point firstClosed{};
  Clock::time_point secondAnswer{};
  std::thread first = sender(endpoint, cut, firstAnswered, firstClosed);
  std::this_thread::sleep_for(1000ms);
  std::thread second = sender(endpoint, echoOf(4 * kMiB), secondAnswered, secondAnswer);
  EXPECT_TRUE(served());
  first.join();
  second.join();
  EXPECT_FALSE(firstAnswered);
  EXPECT_TRUE(secondAnswered);
  EXPECT_GE(secondAnswer, firstClosed);
  EXPECT_TRUE(agent->logs("dropped: a message not whole within 2000 ms")) << agent->log();
  EXPECT_TRUE(served());
  // The limit, a message's growing room and the answers' storage.
  expectMemoryWithin(4, 32 * kMiB);
}

// A message of exactly the shared room, 8 MiB, is served; one a byte longer never has room and
// is dropped as soon as its bytes pass the room (the default message time limit, 30 s, leaves
// its bytes time to arrive on a busy machine).
TEST_F(HostileClients, AMessageOfTheWholeSharedRoomIsServedAndOneByteMoreIsNot) {
  start({"--incoming-limit-mib", "8"});
  for (const std::size_t length : {std::size_t{8388608}, std::size_t{8388609}}) {
    bool answered = false;
    Clock::time_point when{};
    sender(endpoint, echoOf(length), answered, when).join();
    EXPECT_EQ(answered, length == 8388608) << length;
  }
  EXPECT_TRUE(agent->logs("dropped: no room for its message")) << agent->log();
  EXPECT_TRUE(served());
  // The limit, a message's growing room and the answers' storage.
  expectMemoryWithin(4, 32 * kMiB);
}

#ifndef _WIN32
// An agent that cannot make another thread (its address space limited to 48 MiB, where each
// client thread's stack takes 512 KiB) refuses the client it cannot serve with a message that
// client shows, and serves the others.
TEST_F(HostileClients, AClientWithoutAThreadIsRefusedAndTheOthersGoOn) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
  start({"--max-clients", "400"}, {"/bin/sh", "-c", "ulimit -v 49152 && exec \"$@\"", "sh"});
  std::vector<transport::Stream> many;
  std::string refusal;
  for (int i = 0; i < 400 && refusal.empty(); ++i) {
    many.push_back(testing::connectRaw(io, endpoint));
    const protocol::Welcome welcome = greet(many.back());
    if (!welcome.accepted) refusal = welcome.reason;
  }
  EXPECT_NE(refusal.find("the agent cannot make a thread for another client"), std::string::npos)
      << refusal;
  EXPECT_TRUE(agent->logs("refused a client: no thread can be made for it")) << agent->log();
  EXPECT_TRUE(served());
  many.clear();
  EXPECT_TRUE(servedOnANewConnection()) << agent->log();
}

// An agent out of descriptors: each failed accept is one line, a pause, and the next accept;
// once the descriptors come back, it serves again.
TEST_F(HostileClients, AnAgentOutOfDescriptorsGoesOnOnceTheyComeBack) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's checks need descriptors of their own";
  // Through the shell, since a test run under valgrind cannot lower its children's limit.
  start({}, {"/bin/sh", "-c", "ulimit -n 48 && exec \"$@\"", "sh"});
  std::vector<transport::Stream> many;
  for (int i = 0; i < 60; ++i) many.push_back(testing::connectRaw(io, endpoint));
  EXPECT_TRUE(agent->logs("a connection dropped at its accepting: Too many open files"))
      << agent->log();
  many.clear();
  EXPECT_TRUE(servedOnANewConnection()) << agent->log();
  // One line per failed accept, at most one each 100 ms pause: no spinning.
  EXPECT_LT(count(agent->log(), "Too many open files"), 100U) << agent->log();
}
#endif

}  // namespace
}  // namespace Morvane
