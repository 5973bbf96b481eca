// Errors across the agent by their exact type and text: each kind of exception an answer names,
// raised in the client as that very type with that message (and the caller's variable as the
// answer left it); a kind past the last, an AllocationError and an answer past the message limit
// from the real agent; and a wrapper of an ended connection, used after the process has
// connected again, failing alone.
#include <gtest/gtest.h>

#include <morvane/agent.h>
#include <morvane/errors.h>
#include <morvane/morvane.h>

#include <asio/io_context.hpp>

#include <atomic>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <vector>

#include "agent_process.h"
#include "process_memory.h"
#include "protocol/handshake.h"
#include "protocol/message.h"
#include "protocol/operations.h"
#include "protocol/values.h"
#include "raw_endpoint.h"
#include "remote_fixture.h"
#include "transport/frames.h"

namespace Morvane {
namespace {

using namespace std::chrono_literals;
using testing::AgentProcess;
using testing::RemoteTest;

// A stand-in agent for one client: it welcomes it, answers a create or a release as done, and
// answers the n-th operation as having raised an exception of kinds[n], with the message
// "message n" and the value 5 (or, with `nilValue`, nil) for the operation's one InOut value.
class ScriptedAgent {
 public:
  ScriptedAgent(const std::string& endpoint, std::vector<uint8_t> kinds, bool nilValue = false)
      : endpoint_(io_, endpoint),
        kinds_(std::move(kinds)),
        nilValue_(nilValue),
        thread_([this] { serve(); }) {}
  // Ends the client's connection first: the script may still wait for its next request.
  ~ScriptedAgent() {
    remote::Channel::instance().disconnect();
    endpoint_.close();
    thread_.join();
  }
  ScriptedAgent(const ScriptedAgent&) = delete;
  ScriptedAgent& operator=(const ScriptedAgent&) = delete;

 private:
  void serve() {
    std::optional<transport::Stream> stream = endpoint_.accept();
    if (!stream) return;
    try {
      static_cast<void>(transport::readMessage(*stream));
      protocol::Writer welcome(protocol::kWelcomeFields);
      protocol::writeWelcome(welcome, {protocol::kProtocolVersion, true, ""});
      transport::writeMessage(*stream, welcome.finish());
      for (std::size_t answered = 0;;) {
        const protocol::MessageBytes message = transport::readMessage(*stream);
        protocol::Reader in(message);
        uint16_t number = 0;
        protocol::get(in, number);
        if (number == static_cast<uint16_t>(protocol::Control::Create)) {
          protocol::Writer out(2);
          protocol::put(out, static_cast<uint8_t>(protocol::Reply::Returned));
          protocol::put(out, int32_t{0});
          transport::writeMessage(*stream, out.finish());
        } else if (number == static_cast<uint16_t>(protocol::Control::Release)) {
          protocol::Writer out(1);
          protocol::put(out, static_cast<uint8_t>(protocol::Reply::Returned));
          transport::writeMessage(*stream, out.finish());
        } else if (answered < kinds_.size()) {
          protocol::Writer out(4);
          protocol::put(out, static_cast<uint8_t>(protocol::Reply::Threw));
          protocol::put(out, kinds_[answered]);
          out.utf8("message " + std::to_string(answered));
          if (nilValue_) {
            out.nil();
          } else {
            protocol::put(out, int32_t{5});
          }
          transport::writeMessage(*stream, out.finish());
          ++answered;
        }
      }
    } catch (const std::exception&) {
      // The client went: the script is over.
    }
  }

  asio::io_context io_;
  testing::StandInEndpoint endpoint_;
  std::vector<uint8_t> kinds_;
  bool nilValue_;
  std::thread thread_;
};

class ErrorsAcrossTheAgent : public RemoteTest {
 protected:
  ErrorsAcrossTheAgent() {
    AgentOptions standIn = options;
    standIn.startAgent = false;
    use(standIn);
  }
};

// The exception a call raised: its type's name, its message, and the caller's variable after it.
struct Raised {
  std::string type;
  std::string what;
  int32_t size = 0;
  std::optional<AgentError::Kind> kind;  // of an AgentError
};

Raised raisedBy(MRVSystemW& system) {
  Raised raised;
  raised.size = 2;
  const auto note = [&raised](const char* type, const std::exception& error) {
    raised.type = type;
    raised.what = error.what();
  };
  try {
    static_cast<void>(system.GetSupportCpuTypeSize(raised.size));
    raised.type = "none";
  } catch (const ObjectReleasedError& error) {
    note(typeid(error) == typeid(ObjectReleasedError) ? "ObjectReleasedError" : "derived", error);
  } catch (const NullReferenceError& error) {
    note(typeid(error) == typeid(NullReferenceError) ? "NullReferenceError" : "derived", error);
  } catch (const AllocationError& error) {
    note(typeid(error) == typeid(AllocationError) ? "AllocationError" : "derived", error);
  } catch (const AgentError& error) {
    note(typeid(error) == typeid(AgentError) ? "AgentError" : "derived", error);
    raised.kind = error.kind();
  } catch (const std::exception& error) {
    const std::type_info& type = typeid(error);
    note(type == typeid(std::out_of_range)       ? "out_of_range"
         : type == typeid(std::invalid_argument) ? "invalid_argument"
         : type == typeid(std::length_error)     ? "length_error"
         : type == typeid(std::bad_alloc)        ? "bad_alloc"
         : type == typeid(std::logic_error)      ? "logic_error"
         : type == typeid(std::runtime_error)    ? "runtime_error"
                                                 : "another type",
         error);
  }
  return raised;
}

TEST_F(ErrorsAcrossTheAgent, EveryKindIsRaisedAsItsOwnTypeWithItsMessage) {
  // Kinds 1 to 10, then 11, one past the last.
  const ScriptedAgent agent(endpoint, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  std::unique_ptr<MRVSystemW> system;
  ASSERT_EQ(MRVSystemW::CreateSystemW(system), 0);
  struct Case {
    const char* type;
    const char* what;
  };
  const Case cases[] = {
      {"ObjectReleasedError", "message 0"}, {"NullReferenceError", "message 1"},
      {"out_of_range", "message 2"},        {"invalid_argument", "message 3"},
      {"length_error", "message 4"},        {"AllocationError", "message 5"},
      {"bad_alloc", "std::bad_alloc"},      {"logic_error", "message 7"},
      {"runtime_error", "message 8"},       {"runtime_error", "message 9"},
  };
  for (const auto& c : cases) {
    const Raised raised = raisedBy(*system);
    EXPECT_EQ(raised.type, c.type) << c.what;
    EXPECT_EQ(raised.what, c.what) << c.type;
    EXPECT_EQ(raised.size, 5) << "an InOut value comes back with the exception";
  }
  const Raised unknown = raisedBy(*system);
  EXPECT_EQ(unknown.type, "AgentError");
  EXPECT_EQ(unknown.what,
            "Morvane agent: MRVSystemW::GetSupportCpuTypeSize: the agent's answer broke the "
            "protocol: an unknown kind of exception");
  EXPECT_EQ(unknown.size, 2) << "an answer that breaks the protocol stores nothing";
  EXPECT_EQ(unknown.kind, AgentError::Kind::garbled);
  EXPECT_EQ(raisedBy(*system).type, "AgentError") << "the connection is given up";
}

TEST_F(ErrorsAcrossTheAgent, AKindOfZeroBreaksTheProtocol) {
  const ScriptedAgent agent(endpoint, {0});
  std::unique_ptr<MRVSystemW> system;
  ASSERT_EQ(MRVSystemW::CreateSystemW(system), 0);
  const Raised raised = raisedBy(*system);
  EXPECT_EQ(raised.type, "AgentError");
  EXPECT_EQ(raised.what,
            "Morvane agent: MRVSystemW::GetSupportCpuTypeSize: the agent's answer broke the "
            "protocol: an unknown kind of exception");
  EXPECT_EQ(raised.size, 2);
}

// Only an Out value may be nil after an exception (the operation had not reached it); an InOut
// value always comes back.
TEST_F(ErrorsAcrossTheAgent, AnInOutValueOfNilAfterAnExceptionBreaksTheProtocol) {
  const ScriptedAgent agent(endpoint, {9}, true);
  std::unique_ptr<MRVSystemW> system;
  ASSERT_EQ(MRVSystemW::CreateSystemW(system), 0);
  const Raised raised = raisedBy(*system);
  EXPECT_EQ(raised.type, "AgentError");
  // The rest of the text is the value decoder's own.
  EXPECT_EQ(
      raised.what.rfind("Morvane agent: MRVSystemW::GetSupportCpuTypeSize: the agent's answer "
                        "broke the protocol: value 3: ",
                        0),
      0U)
      << raised.what;
  EXPECT_EQ(raised.kind, AgentError::Kind::garbled);
  EXPECT_EQ(raised.size, 2);
}

// The real agent, hosting the default plant.
class RealAgent : public RemoteTest {
 protected:
  RealAgent() : agent_(std::make_unique<AgentProcess>(endpoint, kSim)) {
    AgentOptions running = options;
    running.startAgent = false;
    use(running);
  }

  template <class Class>
  static std::unique_ptr<Class> made(int32_t (*factory)(std::unique_ptr<Class>&)) {
    std::unique_ptr<Class> object;
    EXPECT_EQ(factory(object), 0);
    if (!object) throw std::runtime_error("no object");
    return object;
  }

  // A block object attached to a communication object open to the IQR CPU.
  struct Opened {
    std::unique_ptr<MRVCommunicationW> communication;
    std::unique_ptr<MRVDeviceBlockW> block;
  };
  static Opened opened() {
    Opened objects{made(&MRVCommunicationW::CreateCommunicationW),
                   made(&MRVDeviceBlockW::CreateDeviceBlockW)};
    ECMOPEN open;
    open.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
    EXPECT_EQ(objects.communication->Open(open), 0);
    EXPECT_EQ(objects.block->Attach(*objects.communication), 0);
    return objects;
  }

  inline static const std::vector<std::string> kSim{"--sim", "default", "--sim-tick-ms", "0"};
  std::unique_ptr<AgentProcess> agent_;
};

// A negative count is the library's to refuse (every count that it refuses for its size is beyond
// the message limit, and the agent refuses it first).
TEST_F(RealAgent, AnAllocationErrorKeepsItsTypeAndTextAndTheCallersValues) {
  Opened objects = opened();
  std::vector<CPUINFO> kept(2);
  kept[1].CpuType = 7;
  try {
    static_cast<void>(objects.communication->GetCpuListOnEther(-1, kept));
    ADD_FAILURE() << "no exception";
  } catch (const AllocationError& error) {
    EXPECT_TRUE(typeid(error) == typeid(AllocationError));
    EXPECT_STREQ(error.what(),
                 "MRVCommunicationW::GetCpuListOnEther: cpuListCount -1 cannot be allocated (a "
                 "buffer holds at most 45691141 records)");
  }
  ASSERT_EQ(kept.size(), 2U);
  EXPECT_EQ(kept[1].CpuType, 7);
}

// An answer past the message limit (8388608 64-bit elements: more than 64 MiB; the session's
// tests have the largest that fits) is a plain std::bad_alloc, the caller's values untouched,
// and the connection goes on. The agent refuses it before the library makes its array, so its
// peak memory stays where it was: one past the limit, 200,000,000 elements (1.6 GB) or
// 4,294,967,295 of bits, each from a request of about 20 bytes. At the limit the library makes
// the array of 64 MiB, which the measure sees.
TEST_F(RealAgent, AnAnswerPastTheMessageLimitIsABadAllocAndLeavesTheValues) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  Opened objects = opened();
  const auto before = testing::memoryOf(agent_->pid());
  struct Case {
    uint32_t count;
    bool bits;
  };
  for (const Case c : {Case{8388608, false}, Case{200000000, false}, Case{4294967295, true}}) {
    std::vector<uint64_t> values{7, 8};
    try {
      static_cast<void>(objects.block->ReadDirect(c.count, u"D0", values, c.bits));
      ADD_FAILURE() << c.count << ": no exception";
    } catch (const std::bad_alloc& error) {
      EXPECT_TRUE(typeid(error) == typeid(std::bad_alloc)) << c.count << typeid(error).name();
    }
    EXPECT_EQ(values, (std::vector<uint64_t>{7, 8})) << c.count;
  }
  std::vector<uint64_t> after;
  EXPECT_EQ(objects.block->ReadDirect(4, u"D0", after, false), 0) << "the connection goes on";
  EXPECT_EQ(after, (std::vector<uint64_t>{1, 2, 3, 4}));

  const auto refused = testing::memoryOf(agent_->pid());
  try {
    static_cast<void>(objects.block->ReadDirect(8388607, u"D0", after, false));
  } catch (const std::bad_alloc&) {
    // The plant's answer for so many words may not fit after all; the array was made.
  }
  const auto atTheLimit = testing::memoryOf(agent_->pid());
  if (testing::kSanitized || !before || !refused || !atTheLimit) {
    std::cout << "the agent's memory is not measured here\n";
    return;
  }
  std::cout << "the agent's resident peak grew by " << (refused->peak - before->peak) / 1024
            << " KiB for the refused reads, by " << (atTheLimit->peak - refused->peak) / 1024
            << " KiB for the one at the limit\n";
  EXPECT_LE(refused->peak, before->peak + 2 * kMiB);
  // The measure sees the array of the read at the limit (64 MiB less 8 bytes; a peak that the
  // process had already reached before counts only above itself, so a little less shows).
  EXPECT_GE(atTheLimit->peak, refused->peak + 48 * kMiB);
}

// The deepest requests, on a client thread of the agent (whose stack is bounded): a list of CPU
// records nested as far as records nest (list, record, unit list, unit, slave list, slave: 7
// arrays deep with the message's own), through the public call, served; and a message nested 8
// deep, the most the decoder takes, decoded and then refused for its extra value, which drops
// that connection alone; a ninth level is refused before decoding.
TEST_F(RealAgent, TheDeepestRequestsRunOnAClientThread) {
  Opened objects = opened();
  PlcUnitInfo unit;
  unit.SlaveInfos.assign(2, CcSlaveInfo{});
  CPUINFO cpu;
  cpu.UnitList.assign(2, unit);
  std::vector<CPUINFO> list(2, cpu);
  EXPECT_GE(objects.communication->GetCpuListOnEther(1, list), 0);
  EXPECT_EQ(list.size(), 1U) << "replaced by the library's list of one";

  for (const std::size_t depth : {std::size_t{8}, std::size_t{9}}) {
    asio::io_context io;
    transport::Stream raw = testing::connectRaw(io, endpoint);
    protocol::Writer hello(protocol::kHelloFields);
    protocol::writeHello(hello, {protocol::kProtocolVersion});
    transport::writeMessage(raw, hello.finish());
    static_cast<void>(transport::readMessage(raw));
    // [Echo, 0, bytes, 1, nested]: the message's own array and depth - 1 more.
    protocol::Writer deep(5);
    protocol::put(deep, static_cast<uint16_t>(protocol::Control::Echo));
    protocol::put(deep, uint64_t{0});
    deep.bytes({});
    protocol::put(deep, uint32_t{1});
    for (std::size_t level = 2; level < depth; ++level) deep.array(1);
    deep.array(0);
    transport::writeMessage(raw, deep.finish());
    EXPECT_THROW(static_cast<void>(transport::readMessage(raw)), transport::TransportError)
        << depth << ": the connection is dropped";
  }
  EXPECT_TRUE(agent_->logs("values more than the message may hold")) << agent_->log();
  EXPECT_TRUE(agent_->logs("or nest deeper than 8")) << agent_->log();
  std::vector<uint64_t> after;
  EXPECT_EQ(objects.block->ReadDirect(2, u"D0", after, false), 0) << "the agent serves on";
}

// Handles start again on a new connection: a wrapper of the ended one must never reach the
// object that now has its number, nor disturb the new connection.
TEST_F(RealAgent, AWrapperOfAnEndedConnectionFailsAloneAfterAReconnect) {
  Opened old = opened();
  agent_.reset();  // killed: the connection ends
  std::vector<uint64_t> values{9};
  EXPECT_THROW(static_cast<void>(old.block->ReadDirect(1, u"D0", values, false)), AgentError);

  agent_ = std::make_unique<AgentProcess>(endpoint, kSim);
  Opened fresh = opened();
  ASSERT_EQ(fresh.block->WriteDirect(u"D10", {77}, false), 0);
  for (int i = 0; i < 2; ++i) {
    try {
      static_cast<void>(old.block->WriteDirect(u"D10", {55}, false));
      ADD_FAILURE() << "a wrapper of the ended connection was served";
    } catch (const AgentError& error) {
      EXPECT_TRUE(typeid(error) == typeid(AgentError));
      EXPECT_EQ(error.kind(), AgentError::Kind::stopped);
      EXPECT_EQ(std::string(error.what())
                    .rfind("Morvane agent: MRVDeviceBlockW::WriteDirect: the "
                           "agent connection that held this object has ended",
                           0),
                0U)
          << error.what();
    }
    EXPECT_THROW(static_cast<void>(old.communication->Close()), AgentError);
    EXPECT_EQ(values, std::vector<uint64_t>{9});
  }
  old.block.reset();
  old.communication.reset();  // Dispose of an ended wrapper sends nothing
  values.clear();
  EXPECT_EQ(fresh.block->ReadDirect(1, u"D10", values, false), 0);
  EXPECT_EQ(values, std::vector<uint64_t>{77}) << "the new connection's objects are untouched";
  EXPECT_EQ(fresh.block->Detach(), 0);
  EXPECT_EQ(fresh.communication->Close(), 0);
}

}  // namespace
}  // namespace Morvane
