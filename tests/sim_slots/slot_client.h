// A COM client of the simulator's server objects of its own: objects made through the runtime
// with the contract's identifiers, and slots called with raw arguments through the contract's
// slot tables, as any program that loads the server would call them. Nothing of the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <morvane/com_apartment.h>
#include <morvane/interfaces/server.h>
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>
#include <morvane/sim/result_codes.h>

#include "platform/com_abi.h"
#include "platform/com_runtime.h"

namespace Morvane::slots {

namespace result = sim::result;
using namespace Morvane::interfaces;

// One reference to an interface of a simulated object, released at the end.
template <class Interface>
class Held {
 public:
  Held() {
    const int32_t made = platform::createInstance(Interface::classId, Interface::interfaceId, &p_);
    if (made != 0 || p_ == nullptr) ADD_FAILURE() << "no " << Interface::name << ": " << made;
  }
  ~Held() {
    if (p_ != nullptr) call(unknown::Release);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  void* pointer() const { return p_; }

  // The slot's entry, called with the interface pointer first and `arguments` converted to the
  // slot's own parameter types.
  template <class Result, class... Parameters, class... Given>
  Result call(Slot<Result(Parameters...)> slot, Given&&... arguments) const {
    const auto entry = platform::entryAs<platform::EntryOf<Result(Parameters...)>>(p_, slot.index);
    return entry(p_, static_cast<Parameters>(std::forward<Given>(arguments))...);
  }

 private:
  void* p_ = nullptr;
};

// A little-endian record the client lends: bytes with 32-bit fields at offsets.
class Record {
 public:
  explicit Record(std::size_t size, uint8_t fill = 0) : bytes_(size, fill) {}
  void put(std::size_t offset, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
      bytes_.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }
  void putAddress(std::size_t offset, const void* address) {
    put(offset, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
  }
  uint32_t u32(std::size_t offset) const {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{bytes_.at(offset + i)} << (8 * i);
    return value;
  }
  uint16_t u16(std::size_t offset) const {
    return static_cast<uint16_t>(bytes_.at(offset) | (bytes_.at(offset + 1) << 8));
  }
  // The bytes [offset, offset + size) as text of one byte a unit.
  std::string bytes(std::size_t offset, std::size_t size) const {
    return {reinterpret_cast<const char*>(bytes_.data() + offset), size};
  }
  // The UTF-16 units [offset, offset + 2 units), little-endian.
  std::u16string units(std::size_t offset, std::size_t units) const {
    std::u16string out;
    for (std::size_t i = 0; i < units; ++i)
      out.push_back(static_cast<char16_t>(u16(offset + 2 * i)));
    return out;
  }
  uint8_t* data() { return bytes_.data(); }
  const std::vector<uint8_t>& all() const { return bytes_; }
  friend bool operator==(const Record&, const Record&) = default;

 private:
  std::vector<uint8_t> bytes_;
};

// The connection record of both communication classes (128 bytes): size at 0, CPU type at 24,
// protocol at 36, the host text's address at 64.
inline constexpr uint32_t kTcp = 5;
inline constexpr uint32_t kUdp = 8;
inline constexpr uint32_t kUsb = 13;

template <class Unit>
Record openRecord(const Unit* host, uint32_t protocol = kTcp, uint32_t cpuType = 0,
                  uint32_t size = 128) {
  Record record(128);
  record.put(0, size);
  record.put(24, cpuType);
  record.put(36, protocol);
  record.putAddress(64, host);
  return record;
}

// The default plant's first CPU (IQR, R16SIMCPU at 192.168.3.39).
inline const char kIqrHost[] = "192.168.3.39";
inline const char16_t kIqrHostW[] = u"192.168.3.39";

// The thread set up for COM and the simulator's classes registered over one plant, the default
// one unless a test gives its own. At the end every simulated object must have been released.
class SlotTest : public ::testing::Test {
 protected:
  explicit SlotTest(std::shared_ptr<sim::Plant> plant = sim::Plant::makeDefault())
      : plant_(std::move(plant)), server_(plant_) {}
  ~SlotTest() override { EXPECT_EQ(sim::InProcessServer::liveObjects(), 0U); }

  sim::Plant& plant() { return *plant_; }
  std::string memory() const { return plant_->memoryToJson(); }

 private:
  ComApartment apartment_;
  std::shared_ptr<sim::Plant> plant_;
  sim::InProcessServer server_;
};

// A communication object of the class, open to the default plant's IQR CPU.
template <class Communication>
std::unique_ptr<Held<Communication>> openCommunication() {
  auto communication = std::make_unique<Held<Communication>>();
  if constexpr (std::is_same_v<Communication, ESCommunicationW>) {
    auto record = openRecord(kIqrHostW);
    EXPECT_EQ(communication->call(Communication::Open, record.data()), 0);
  } else {
    auto record = openRecord(kIqrHost);
    EXPECT_EQ(communication->call(Communication::Open, record.data()), 0);
  }
  return communication;
}

// A working object of `Working`, attached to `communication`.
template <class Working, class Communication>
std::unique_ptr<Held<Working>> attachedTo(const Held<Communication>& communication) {
  auto working = std::make_unique<Held<Working>>();
  EXPECT_EQ(working->call(Working::Attach, communication.pointer()), 0);
  return working;
}

}  // namespace Morvane::slots
