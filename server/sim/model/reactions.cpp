// The write and tick reactions of a plant.
#include "reactions.h"

#include <algorithm>

namespace Morvane::sim {

struct Reactions::Entry {
  uint64_t id = 0;
  CpuIndex cpu = 0;
  DeviceAddress address;
  uint32_t count = 0;
  WriteCallback write;  // one of the two is set
  TickCallback tick;
  int running = 0;  // calls under way on any thread, guarded by the mutex
};

namespace {
// The reactions that the current thread is inside, so that one can remove itself: a thread's own
// state, which only a thread-local can hold.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
thread_local std::vector<const void*> runningHere;

bool touches(const WriteEvent& event, CpuIndex cpu, DeviceAddress address, uint32_t count) {
  return event.cpu == cpu && event.address.code == address.code &&
         uint64_t{event.address.start} < uint64_t{address.start} + count &&
         uint64_t{address.start} < uint64_t{event.address.start} + event.count;
}

// A reaction that throws must not unwind through a simulated server object; its exception is
// dropped.
template <typename Call>
void runGuarded(const void* entry, Call call) {
  runningHere.push_back(entry);
  try {
    call();
  } catch (...) {
  }
  runningHere.pop_back();
}
}  // namespace

uint64_t Reactions::addWrite(CpuIndex cpu, DeviceAddress address, uint32_t count,
                             WriteCallback callback) {
  auto entry = std::make_shared<Entry>();
  entry->cpu = cpu;
  entry->address = address;
  entry->count = count;
  entry->write = std::move(callback);
  const std::scoped_lock lock(mutex_);
  entry->id = nextId_++;
  entries_.push_back(entry);
  return entry->id;
}

uint64_t Reactions::addTick(TickCallback callback) {
  auto entry = std::make_shared<Entry>();
  entry->tick = std::move(callback);
  const std::scoped_lock lock(mutex_);
  entry->id = nextId_++;
  entries_.push_back(entry);
  return entry->id;
}

void Reactions::remove(uint64_t id) {
  std::unique_lock lock(mutex_);
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
  if (found == entries_.end()) return;
  const std::shared_ptr<Entry> entry = *found;
  entries_.erase(found);
  const auto own = std::count(runningHere.begin(), runningHere.end(), entry.get());
  idle_.wait(lock, [&] { return entry->running == own; });
}

template <typename Select>
Reactions::Batch Reactions::begin(Select select) {
  const std::scoped_lock lock(mutex_);
  Batch batch;
  for (const auto& entry : entries_) {
    if (!select(*entry)) continue;
    ++entry->running;
    batch.push_back(entry);
  }
  return batch;
}

void Reactions::end(const Batch& batch) {
  const std::scoped_lock lock(mutex_);
  for (const auto& entry : batch) --entry->running;
  idle_.notify_all();
}

void Reactions::written(const WriteEvent& event) {
  const Batch batch =
      begin([&](const Entry& e) { return e.write && touches(event, e.cpu, e.address, e.count); });
  if (batch.empty()) return;
  for (const auto& entry : batch) runGuarded(entry.get(), [&] { entry->write(event); });
  end(batch);
}

void Reactions::ticked(Plant& plant, uint64_t tick) {
  const Batch batch = begin([](const Entry& e) { return static_cast<bool>(e.tick); });
  if (batch.empty()) return;
  for (const auto& entry : batch) runGuarded(entry.get(), [&] { entry->tick(plant, tick); });
  end(batch);
}

}  // namespace Morvane::sim
