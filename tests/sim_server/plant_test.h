// The fixture of the simulator's end-to-end tests: the thread set up for COM, the default plant
// registered for this process, and helpers that reach it through the library's public API only.
// At the end every simulated object must have been released.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <morvane/morvane.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>

#include <morvane/com_apartment.h>

namespace Morvane::simtest {

inline String u16(std::string_view text) { return String(text.begin(), text.end()); }

inline ECMOPEN tcpTo(const sim::CpuDescription& cpu) {
  ECMOPEN open;
  open.lpszHostAddress = std::vector<uint8_t>(cpu.ipAddress->begin(), cpu.ipAddress->end());
  return open;
}

// A new wrapper from its factory (MRVCommunicationW::CreateCommunicationW, ...).
template <class Class>
std::unique_ptr<Class> create(int32_t (*factory)(std::unique_ptr<Class>&)) {
  std::unique_ptr<Class> made;
  const int32_t result = factory(made);
  if (result != 0 || !made) throw std::runtime_error("a factory made no simulated object");
  return made;
}

// A communication object, open to `cpu` over TCP/IP.
template <class Communication>
std::unique_ptr<Communication> openTo(int32_t (*factory)(std::unique_ptr<Communication>&),
                                      const sim::CpuDescription& cpu) {
  auto communication = create(factory);
  EXPECT_EQ(communication->Open(tcpTo(cpu)), 0) << cpu.id;
  return communication;
}

// A working object, attached to `communication`.
template <class Working, class Communication>
std::unique_ptr<Working> attachedTo(int32_t (*factory)(std::unique_ptr<Working>&),
                                    const Communication& communication) {
  auto working = create(factory);
  EXPECT_EQ(working->Attach(communication), 0);
  return working;
}

class PlantTest : public ::testing::Test {
 protected:
  PlantTest() : plant_(sim::Plant::makeDefault()), server_(plant_) {}
  ~PlantTest() override { EXPECT_EQ(sim::InProcessServer::liveObjects(), 0U); }

  sim::Plant& plant() { return *plant_; }
  const sim::PlantDescription& description() const { return description_; }

  // The first CPU of the plant with this series that the Ethernet reaches.
  const sim::CpuDescription& cpuOf(sim::Series series) const {
    for (const auto& cpu : description_.cpus) {
      if (cpu.series == series && cpu.ipAddress) return cpu;
    }
    throw std::logic_error("the default plant has no such CPU");
  }

 private:
  ComApartment apartment_;
  std::shared_ptr<sim::Plant> plant_;
  sim::PlantDescription description_ = sim::Plant::defaultDescription();
  sim::InProcessServer server_;
};

}  // namespace Morvane::simtest
