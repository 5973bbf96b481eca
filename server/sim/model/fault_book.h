// The faults a plant holds and the counts of the calls they decide on. Thread-safe.
#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "morvane/sim/description.h"
#include "morvane/sim/faults.h"

namespace Morvane::sim {

class FaultBook {
 public:
  explicit FaultBook(FaultSettings settings);

  struct Decision {
    FaultDecision fault;
    std::chrono::milliseconds delay{0};
  };
  // Counts the call and decides it; the first fault that covers the call answers it.
  Decision decide(Operation operation);

  void add(const Fault& fault);
  void clear();
  void setBusyReplies(uint32_t replies);
  void setCallDelay(std::chrono::milliseconds delay);
  void setDropAfterCalls(std::optional<uint32_t> calls);
  CallCounts counts(Operation operation) const;
  uint32_t busyReplies() const;
  std::optional<uint32_t> dropAfterCalls() const;
  // The settings as they stand now, for writing the plant out.
  FaultSettings settings() const;

 private:
  mutable std::mutex mutex_;
  FaultSettings settings_;
  std::array<CallCounts, operationCount> counts_{};
};

}  // namespace Morvane::sim
