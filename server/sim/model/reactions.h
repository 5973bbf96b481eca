// The write and tick reactions of a plant. Reactions run on the thread that wrote or ticked,
// with no lock held, so they may use the plant; two threads may run one reaction at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "morvane/sim/plant.h"

namespace Morvane::sim {

class Reactions {
 public:
  uint64_t addWrite(CpuIndex cpu, DeviceAddress address, uint32_t count, WriteCallback callback);
  uint64_t addTick(TickCallback callback);
  // Removes a reaction and waits until no other thread runs it; a reaction may remove itself.
  void remove(uint64_t id);

  // Runs the write reactions whose range the write touches.
  void written(const WriteEvent& event);
  void ticked(Plant& plant, uint64_t tick);

 private:
  struct Entry;
  using Batch = std::vector<std::shared_ptr<Entry>>;
  template <typename Select>
  Batch begin(Select select);
  void end(const Batch& batch);

  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<std::shared_ptr<Entry>> entries_;
  uint64_t nextId_ = 1;
};

}  // namespace Morvane::sim
