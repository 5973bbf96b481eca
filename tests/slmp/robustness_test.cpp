// Hostile and careless clients against the live SLMP service on loopback: cut frames, lying
// lengths, garbage, silence, a client that never reads, a thousand connections. Each is dropped
// with one log line, and every other client goes on being served.
#include <gtest/gtest.h>
#include <morvane/sim/plant.h>
#include <morvane/sim/slmp.h>
#include <morvane/slmp/service.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "slmp_client.h"

namespace Morvane::slmp::testing {
namespace {

using namespace std::chrono_literals;
namespace command = sim::slmp::command;

const Bytes modelRequest = binaryFrame(command::readModelName, 0, {});

class Robustness : public ::testing::Test {
 protected:
  void start(ServiceLimits limits) {
    ServiceSettings settings;
    settings.limits = limits;
    settings.log = [this](const std::string& line) {
      const std::scoped_lock lock(mutex);
      lines.push_back(line);
    };
    service = std::make_unique<Service>(plant, settings);
  }
  // Lines that contain `part`, once the service has had up to `limit` to write them.
  std::size_t logged(const std::string& part, std::size_t atLeast = 1,
                     std::chrono::milliseconds limit = 5000ms) {
    for (auto waited = 0ms; waited < limit; waited += 10ms) {
      std::size_t n = 0;
      {
        const std::scoped_lock lock(mutex);
        n = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
          return l.find(part) != std::string::npos;
        }));
      }
      if (n >= atLeast) return n;
      std::this_thread::sleep_for(10ms);
    }
    const std::scoped_lock lock(mutex);
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return l.find(part) != std::string::npos;
    }));
  }
  // A new client on TCP still gets its answer.
  void expectServed() {
    Client other(Transport::Tcp, service->port());
    EXPECT_TRUE(other.exchange(modelRequest).has_value());
  }

  std::shared_ptr<sim::Plant> plant = sim::Plant::makeDefault();
  std::unique_ptr<Service> service;
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(Robustness, CutGarbageAndLyingFramesDropOnlyTheirClient) {
  start({64, 8192, 400ms});
  const Bytes frame = binaryFrame(command::batchRead, 0, {0, 0, 0, 0xA8, 1, 0});
  for (std::size_t cut : {std::size_t{1}, std::size_t{8}, std::size_t{12}, frame.size() - 1}) {
    Client cutter(Transport::Tcp, service->port());
    cutter.send(Bytes(frame.begin(), frame.begin() + static_cast<long>(cut)));
    std::this_thread::sleep_for(20ms);
  }  // each closes mid-frame
  EXPECT_EQ(logged("bytes of an unfinished frame", 4), 4U);

  Client garbage(Transport::Tcp, service->port());
  garbage.send(Bytes{'G', 'E', 'T', ' ', '/', '\r', '\n'});
  EXPECT_TRUE(garbage.closedBy(1000ms));
  EXPECT_EQ(logged("begin no SLMP frame"), 1U);

  // A length that promises more than comes: the client is dropped at the idle time.
  Bytes lying = binaryFrame(command::readModelName, 0, {});
  lying[7] = 100;
  Client liar(Transport::Tcp, service->port());
  liar.send(lying);
  EXPECT_TRUE(liar.closedBy(2000ms));
  EXPECT_EQ(logged("sent nothing within the idle time"), 1U);
  expectServed();
}

TEST_F(Robustness, FrameSizeLimitAtItsNumberAndOnePast) {
  start({64, 100, 30000ms});
  // 9 bytes of header, 6 of timer and command, 2 of count: 83 bytes of loopback data make 100.
  Client client(Transport::Tcp, service->port());
  auto loopback = [](std::size_t n) {
    Bytes data{static_cast<uint8_t>(n), 0};
    data.resize(2 + n, 'x');
    return binaryFrame(command::loopback, 0, data);
  };
  ASSERT_EQ(loopback(83).size(), 100U);
  const auto answer = client.exchange(loopback(83));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)[9] | (*answer)[10] << 8, 0);

  const auto refused = client.exchange(loopback(84));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ((*refused)[9] | (*refused)[10] << 8, 0xCEE1);
  EXPECT_TRUE(client.closedBy(1000ms));
  EXPECT_EQ(logged("over the limit of 100"), 1U);

  // UDP: the datagram one past the limit goes unanswered, the one at it is answered.
  Client udp(Transport::Udp, service->port());
  udp.send(loopback(84));
  EXPECT_FALSE(udp.receive(300ms).has_value());
  EXPECT_TRUE(udp.exchange(loopback(83)).has_value());
}

TEST_F(Robustness, ConnectionLimitAtItsNumberAndOnePast) {
  start({2, 8192, 30000ms});
  Client first(Transport::Tcp, service->port());
  Client second(Transport::Tcp, service->port());
  EXPECT_TRUE(first.exchange(modelRequest).has_value());
  EXPECT_TRUE(second.exchange(modelRequest).has_value());
  Client third(Transport::Tcp, service->port());
  EXPECT_TRUE(third.closedBy(1000ms));
  EXPECT_EQ(logged("2 clients are connected (the limit)"), 1U);
  EXPECT_TRUE(first.exchange(modelRequest).has_value());
}

TEST_F(Robustness, SilentClientsAndClientsThatNeverReadAreDropped) {
  start({64, 8192, 500ms});
  Client silent(Transport::Tcp, service->port());
  EXPECT_TRUE(silent.closedBy(3000ms));
  EXPECT_EQ(logged("sent nothing within the idle time"), 1U);

  // Requests for 960 words each, never read: the answers back up until the service stops
  // reading this client, and the idle time ends it. A small receive buffer makes that soon.
  Client greedy(Transport::Tcp, service->port(), 4096);
  const Bytes big = binaryFrame(command::batchRead, 0, {0, 0, 0, 0xA8, 0xC0, 0x03});
  Bytes many;
  for (int i = 0; i < 200; ++i) many.insert(many.end(), big.begin(), big.end());
  std::error_code ignored;
  greedy.tcp().non_blocking(true);
  for (int i = 0; i < 200; ++i) greedy.tcp().write_some(asio::buffer(many), ignored);
  expectServed();  // while the greedy client's answers wait
  // The system's send buffer takes a few megabytes of answers first (slow under valgrind).
  EXPECT_EQ(logged("did not take its answer within the idle time", 1, 30000ms), 1U);
}

TEST_F(Robustness, AThousandConnectionsAtOnce) {
#ifndef _WIN32
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2200) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2200) GTEST_SKIP() << "this user may open too few files";
#endif
  start({64, 8192, 30000ms});
  std::vector<std::unique_ptr<Client>> crowd;
  for (int i = 0; i < 1000; ++i) {
    crowd.push_back(std::make_unique<Client>(Transport::Tcp, service->port()));
  }
  EXPECT_EQ(logged("(the limit)", 936), 936U);
  EXPECT_TRUE(crowd.front()->exchange(modelRequest).has_value());
  EXPECT_TRUE(crowd[63]->exchange(modelRequest).has_value());
  EXPECT_TRUE(crowd.back()->closedBy(1000ms));
  crowd.clear();
  for (int i = 0; i < 100 && service->counts().clients > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(service->counts().clients, 0U);
  expectServed();
}

TEST_F(Robustness, UdpGarbageAndCutDatagramsGoUnanswered) {
  start({64, 8192, 30000ms});
  Client udp(Transport::Udp, service->port());
  udp.send(Bytes{1, 2, 3});
  udp.send(Bytes(modelRequest.begin(), modelRequest.end() - 1));
  Bytes longer = modelRequest;
  longer.push_back(0);
  udp.send(longer);
  EXPECT_FALSE(udp.receive(300ms).has_value());
  EXPECT_TRUE(udp.exchange(modelRequest).has_value());
}

}  // namespace
}  // namespace Morvane::slmp::testing
