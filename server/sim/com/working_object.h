// The base of the objects that work through a communication object: Attach (slot 3) takes a
// reference to it, as a server keeps the connection it works through, and Detach (slot 4) or
// the object's end gives it back; the access test is slot 6. Every other operation runs through
// `through`, which finds the attached connection and applies the plant's decision first.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include <morvane/sim/plant.h>

#include "com/communication.h"
#include "com/object.h"

namespace Morvane::sim::com {

// One reference to the attached communication object, and the connection it shares.
class Attachment {
 public:
  Attachment() = default;
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  ~Attachment() { detach(); }

  void attach(void* communication, std::shared_ptr<Connection> connection);
  // False when nothing was attached.
  bool detach();
  Connection* connection() const { return connection_.get(); }

 private:
  void* communication_ = nullptr;
  std::shared_ptr<Connection> connection_;
};

// Whether the access test of an object answers busy, and for how many more polls.
struct AccessState {
  uint32_t busyPolls = 0;
};

template <class Interface, class Derived, class CommunicationClass>
class WorkingObject : public Object<Interface, Derived> {
 public:
  explicit WorkingObject(std::shared_ptr<Plant> plant) : plant_(std::move(plant)) {}

  // The communication object's pointer, as the library passes it (its IUnknown, the same
  // address); an object of another class, or of another text kind, is refused.
  int32_t answer(At<Interface::Attach.index> /*slot*/, void* communication) {
    const std::lock_guard lock(mutex_);
    const FaultDecision decision = plant_->beforeCall(Operation::Attach);
    if (decision.result != result::ok) return decision.result;
    auto* object = CommunicationClass::fromPointer(communication);
    if (object == nullptr) return result::invalidArgument;
    attachment_.attach(communication, object->connection());
    return result::ok;
  }

  int32_t answer(At<Interface::Detach.index> /*slot*/) {
    const std::lock_guard lock(mutex_);
    const FaultDecision decision = plant_->beforeCall(Operation::Detach);
    if (decision.result != result::ok) return decision.result;
    return attachment_.detach() ? result::ok : result::notAttached;
  }

  // Non-zero while an access is under way: once per busy reply that the last request was
  // given, then 0.
  int32_t answer(At<Interface::IsAccess.index> /*slot*/) {
    const std::lock_guard lock(mutex_);
    const FaultDecision decision = plant_->beforeCall(Operation::AccessTest);
    if (decision.result != result::ok) return decision.result;
    if (access_.busyPolls == 0) return 0;
    --access_.busyPolls;
    return 1;
  }

 protected:
  // Runs `work(cpu, decision)` for an operation through the attached connection, under the
  // object's lock; answers result::notAttached, or the code the connection or a fault gives,
  // without running it.
  template <class Work>
  int32_t through(Operation operation, Work&& work) {
    const std::lock_guard lock(mutex_);
    Connection* connection = attachment_.connection();
    if (connection == nullptr) return result::notAttached;
    const FaultDecision decision = connection->beforeCall(operation);
    if (decision.result != result::ok) return decision.result;
    const auto cpu = connection->cpu();
    if (!cpu) return result::notOpen;
    return work(*cpu, decision);
  }

  Plant& plant() const { return *plant_; }
  AccessState& access() { return access_; }

 private:
  std::shared_ptr<Plant> plant_;
  std::mutex mutex_;
  Attachment attachment_;
  AccessState access_;
};

}  // namespace Morvane::sim::com
