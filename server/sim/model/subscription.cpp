// The holder of one reaction of a plant.
#include "morvane/sim/plant.h"

namespace Morvane::sim {

Subscription::Subscription(std::weak_ptr<Plant> plant, uint64_t id)
    : plant_(std::move(plant)), id_(id) {}

Subscription::Subscription(Subscription&& other) noexcept
    : plant_(std::move(other.plant_)), id_(other.id_) {
  other.id_ = 0;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    reset();
    plant_ = std::move(other.plant_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

Subscription::~Subscription() { reset(); }

void Subscription::reset() {
  if (const auto plant = plant_.lock(); plant && id_ != 0) plant->unsubscribe(id_);
  id_ = 0;
  plant_.reset();
}

}  // namespace Morvane::sim
