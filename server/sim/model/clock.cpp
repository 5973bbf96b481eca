// A thread that advances a plant at a fixed period, and the period of a live plant.
#include <condition_variable>
#include <stdexcept>
#include <thread>

#include "morvane/sim/plant.h"

namespace Morvane::sim {

// Drives a plant from a background thread: the constructor starts a loop that calls advance()
// after each period, and the destructor sets the shared stop flag, wakes the loop and joins it.
// livePeriod gives a period the constructor accepts, replacing zero or less with 100 ms.
std::chrono::milliseconds livePeriod(const Plant& plant) noexcept {
  const std::chrono::milliseconds period = plant.clockPeriod();
  return period.count() > 0 ? period : std::chrono::milliseconds(100);
}

struct Clock::Runner {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

Clock::Clock(std::shared_ptr<Plant> plant, std::chrono::milliseconds period)
    : runner_(std::make_unique<Runner>()) {
  if (period.count() <= 0) throw std::invalid_argument("a clock needs a period above 0");
  runner_->thread = std::thread([runner = runner_.get(), plant = std::move(plant), period] {
    std::unique_lock lock(runner->mutex);
    // The predicate ignores spurious wakeups, so only a full timeout leads to a tick.
    while (!runner->wake.wait_for(lock, period, [runner] { return runner->stop; })) {
      // advance() runs unlocked, so stop can be set during a tick; the next wait tests it before
      // sleeping.
      lock.unlock();
      plant->advance();
      lock.lock();
    }
  });
}

Clock::~Clock() {
  {
    const std::scoped_lock lock(runner_->mutex);
    runner_->stop = true;
    runner_->wake.notify_all();
  }
  // The thread uses a raw pointer to the runner, so it must end before runner_ is freed.
  runner_->thread.join();
}

}  // namespace Morvane::sim
