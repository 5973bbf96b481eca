// The faults a plant holds and the counts of the calls they decide on.
#include "fault_book.h"

namespace Morvane::sim {

namespace {
// Decides the outcome of each call from a list of faults and a running count per operation.
// decide() counts the call, then takes the first fault whose window covers that number; the
// setters change the settings for later calls. One mutex guards both settings and counts, and the
// getters return copies.
bool covers(const Fault& fault, Operation operation, uint64_t call) {
  // A fault with fromCall 3 and times 2 covers calls 3 and 4; times 0 leaves the window
  // open-ended. The sum is 64-bit so that a large fromCall cannot wrap.
  return fault.operation == operation && call >= fault.fromCall &&
         (fault.times == 0 || call < uint64_t{fault.fromCall} + fault.times);
}
}  // namespace

FaultBook::FaultBook(FaultSettings settings) : settings_(std::move(settings)) {}

FaultBook::Decision FaultBook::decide(Operation operation) {
  const std::scoped_lock lock(mutex_);
  CallCounts& counts = counts_[static_cast<std::size_t>(operation)];
  // Calls count from 1, and a call is counted whether or not a fault covers it.
  const uint64_t call = ++counts.calls;
  Decision decision;
  // The delay is only reported here; no waiting happens under the lock.
  decision.delay = settings_.callDelay;
  if (operation == Operation::ReadSystemInformation) {
    decision.fault.busyReplies = settings_.busyReplies;
  }
  for (const Fault& fault : settings_.faults) {
    if (!covers(fault, operation, call)) continue;
    ++counts.faulted;
    decision.fault.result = fault.result;
    // A malformation applies only to a call that succeeds; an error result suppresses it.
    decision.fault.malformation = fault.result == 0 ? fault.malformation : Malformation::None;
    // The earliest fault in the list wins, so one added later acts only on calls that no earlier
    // one covers.
    break;
  }
  return decision;
}

void FaultBook::add(const Fault& fault) {
  const std::scoped_lock lock(mutex_);
  settings_.faults.push_back(fault);
}

void FaultBook::clear() {
  const std::scoped_lock lock(mutex_);
  // The counts, delay, busy replies and drop limit stay, so the fromCall of a fault added
  // afterwards still counts from the first call ever made.
  settings_.faults.clear();
}

void FaultBook::setBusyReplies(uint32_t replies) {
  const std::scoped_lock lock(mutex_);
  settings_.busyReplies = replies;
}

void FaultBook::setCallDelay(std::chrono::milliseconds delay) {
  const std::scoped_lock lock(mutex_);
  settings_.callDelay = delay;
}

void FaultBook::setDropAfterCalls(std::optional<uint32_t> calls) {
  const std::scoped_lock lock(mutex_);
  settings_.dropAfterCalls = calls;
}

CallCounts FaultBook::counts(Operation operation) const {
  const std::scoped_lock lock(mutex_);
  return counts_[static_cast<std::size_t>(operation)];
}

uint32_t FaultBook::busyReplies() const {
  const std::scoped_lock lock(mutex_);
  return settings_.busyReplies;
}

std::optional<uint32_t> FaultBook::dropAfterCalls() const {
  const std::scoped_lock lock(mutex_);
  return settings_.dropAfterCalls;
}

FaultSettings FaultBook::settings() const {
  const std::scoped_lock lock(mutex_);
  return settings_;
}

}  // namespace Morvane::sim
