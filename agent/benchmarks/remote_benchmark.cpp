// Calls through the agent, against the bare ping-pong of the same sizes on the same connection
// (an Echo request whose answer carries as many bytes as the read's answer does, 8 per word), and
// against the bare channel: two processes that do nothing but a blocking read/write ping-pong of
// the same bytes over a Unix stream socket, the kind of channel the agent's endpoint is.
#include <benchmark/benchmark.h>

#include <morvane/agent.h>

#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_plant.h"
#include "protocol/operations.h"
#include "protocol/values.h"
#include "remote/channel.h"

namespace Morvane::bench {
namespace {

// The agent this benchmark starts hosts the benchmark plant, on an endpoint of its own.
struct AgentOfItsOwn {
  AgentOfItsOwn() {
    ::setenv("MORVANE_AGENT_SIM", MORVANE_BENCH_PLANT, 1);
    AgentOptions options;
    options.endpoint = "bench-" + std::to_string(::getpid());
    setAgentOptions(options);
  }
};

struct ThroughAgent {
  AgentOfItsOwn agent;
  OpenBlock open;
};

ThroughAgent& world() {
  static ThroughAgent made;
  return made;
}

void AgentIsAccess(benchmark::State& state) {
  ThroughAgent& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.open.block->IsAccess());
}
BENCHMARK(AgentIsAccess);

void AgentRead(benchmark::State& state) {
  ThroughAgent& w = world();
  const auto words = static_cast<uint32_t>(state.range(0));
  std::vector<uint64_t> values;
  for (auto _ : state)
    benchmark::DoNotOptimize(w.open.block->ReadDirect(words, u"ZR0", values, false));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}
BENCHMARK(AgentRead)->Apply(benchmarkSizes<benchmark::internal::Benchmark>);

// The transport alone: a request of the size of a small call, an answer of `bytes`.
void pingPong(benchmark::State& state, uint32_t bytes) {
  world();
  protocol::Writer request(4);
  protocol::put(request, static_cast<uint16_t>(protocol::Control::Echo));
  protocol::put(request, uint64_t{0});
  request.bytes({});
  protocol::put(request, bytes);
  const std::span<const uint8_t> message = request.finish();
  const remote::Operation what{"bench", "Echo"};
  for (auto _ : state) {
    remote::Channel::instance().exchange(message, {}, what, [](std::span<const uint8_t> answer) {
      benchmark::DoNotOptimize(answer.data());
    });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BarePingPongSmall(benchmark::State& state) { pingPong(state, 4); }
BENCHMARK(BarePingPongSmall);

void BarePingPong(benchmark::State& state) {
  pingPong(state, static_cast<uint32_t>(state.range(0) * 8));
}
BENCHMARK(BarePingPong)->Apply(benchmarkSizes<benchmark::internal::Benchmark>);

// The bare channel's two ends: this process and a child that answers each request, a 4-byte
// length and that many bytes whose first 4 give the answer's length, with that many bytes (after a
// 4-byte length of their own).
class BareChannel {
 public:
  BareChannel() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_) != 0) std::abort();
    peer_ = ::fork();
    if (peer_ == 0) {
      ::close(ends_[0]);
      onPeerCpu();
      answer(ends_[1]);
      ::_exit(0);
    }
    ::close(ends_[1]);
  }
  ~BareChannel() {
    ::close(ends_[0]);
    ::waitpid(peer_, nullptr, 0);
  }
  BareChannel(const BareChannel&) = delete;
  BareChannel& operator=(const BareChannel&) = delete;

  // One round trip: `request` out (its first 4 payload bytes the answer's length), the answer in.
  void exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer) const {
    writeAll(ends_[0], request.data(), request.size());
    uint32_t length = 0;
    readAll(ends_[0], &length, sizeof(length));
    answer.resize(length);
    readAll(ends_[0], answer.data(), length);
  }

  // A request of `size` bytes in all asking for an answer of `answerBytes`.
  static std::vector<uint8_t> request(uint32_t size, uint32_t answerBytes) {
    std::vector<uint8_t> bytes(size, 0);
    const uint32_t payload = size - 4;
    std::memcpy(bytes.data(), &payload, 4);
    std::memcpy(bytes.data() + 4, &answerBytes, 4);
    return bytes;
  }

 private:
  static bool readAll(int end, void* into, std::size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
      const ssize_t got = ::read(end, at, size);
      if (got <= 0) return false;
      at += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  static void writeAll(int end, const void* from, std::size_t size) {
    const auto* at = static_cast<const char*>(from);
    while (size > 0) {
      const ssize_t put = ::write(end, at, size);
      if (put <= 0) std::abort();
      at += put;
      size -= static_cast<std::size_t>(put);
    }
  }

  // MORVANE_BENCH_PEER_CPU: the one processor of the answering end, as the agent is given one of
  // its own by the run (else it shares this process's).
  static void onPeerCpu() {
    const char* cpu = std::getenv("MORVANE_BENCH_PEER_CPU");
    if (cpu == nullptr) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(std::atoi(cpu)), &set);
    if (::sched_setaffinity(0, sizeof(set), &set) != 0) std::abort();
  }

  static void answer(int end) {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
    for (;;) {
      uint32_t length = 0;
      if (!readAll(end, &length, sizeof(length)) || length < 4) return;
      request.resize(length);
      if (!readAll(end, request.data(), length)) return;
      uint32_t answerBytes = 0;
      std::memcpy(&answerBytes, request.data(), 4);
      reply.resize(4 + std::size_t{answerBytes});
      std::memcpy(reply.data(), &answerBytes, 4);
      writeAll(end, reply.data(), reply.size());
    }
  }

  int ends_[2]{-1, -1};
  pid_t peer_ = -1;
};

BareChannel& bareChannel() {
  static BareChannel made;
  return made;
}

// About the sizes of a small call's messages through the agent (a request of 16 bytes with its
// length, an answer of 4 payload bytes), or a read's answer of 8 bytes a word.
void bareRoundTrip(benchmark::State& state, uint32_t answerBytes) {
  const BareChannel& channel = bareChannel();
  const std::vector<uint8_t> request = BareChannel::request(16, answerBytes);
  std::vector<uint8_t> answer;
  for (auto _ : state) {
    channel.exchange(request, answer);
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(answerBytes));
}

void BareChannelSmall(benchmark::State& state) { bareRoundTrip(state, 4); }
BENCHMARK(BareChannelSmall);

void BareChannelRead(benchmark::State& state) {
  bareRoundTrip(state, static_cast<uint32_t>(state.range(0) * 8));
}
BENCHMARK(BareChannelRead)->Apply(benchmarkSizes<benchmark::internal::Benchmark>);

// The words' own 16 bits alone, 2 bytes a word: less than a read's caller gets (8 bytes an
// element), shown for what the words themselves would cost the channel.
void BareChannelWords(benchmark::State& state) {
  bareRoundTrip(state, static_cast<uint32_t>(state.range(0) * 2));
}
BENCHMARK(BareChannelWords)->Arg(1048576);

}  // namespace
}  // namespace Morvane::bench
