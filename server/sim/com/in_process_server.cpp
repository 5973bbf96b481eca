// The in-process registration of the ten simulated classes.
#include "morvane/sim/in_process_server.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "com/classes.h"
#include "com/object.h"
#include "kit/class_factory.h"

namespace Morvane::sim {

struct InProcessServer::Registrations {
  std::shared_ptr<Plant> plant;
  // Registrations end before the class objects that they hold.
  std::vector<std::unique_ptr<kit::ClassFactory>> factories;
  std::vector<std::unique_ptr<kit::ClassRegistration>> registered;

  // A creation that found a class object just before it was revoked holds a reference to it
  // until it returns; the class object outlives that.
  ~Registrations() {
    while (!registered.empty()) registered.pop_back();
    for (const auto& factory : factories) {
      while (factory->references() != 0) std::this_thread::yield();
    }
  }
};

namespace {

std::string refusal(const com::SimulatedClass& simulated, int32_t code) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%08X", static_cast<unsigned>(code));
  return std::string("Morvane::sim::InProcessServer: the class ") + simulated.name +
         " could not be registered (COM runtime result " + text.data() +
         "; is the thread set up for COM?)";
}

}  // namespace

InProcessServer::InProcessServer(std::shared_ptr<Plant> plant)
    : registrations_(std::make_unique<Registrations>()) {
  if (!plant) throw std::invalid_argument("Morvane::sim::InProcessServer: no plant");
  registrations_->plant = std::move(plant);
  for (const auto& simulated : com::simulatedClasses()) {
    const std::shared_ptr<Plant>& shared = registrations_->plant;
    auto factory = std::make_unique<kit::ClassFactory>(
        [&simulated, shared](const interfaces::Guid& interfaceId, void** object) {
          return simulated.create(shared, interfaceId, object);
        });
    auto registration = std::make_unique<kit::ClassRegistration>(simulated.classId, *factory);
    registrations_->factories.push_back(std::move(factory));
    if (registration->result() != platform::kOk) {
      throw std::runtime_error(refusal(simulated, registration->result()));
    }
    registrations_->registered.push_back(std::move(registration));
  }
}

InProcessServer::~InProcessServer() = default;

const std::shared_ptr<Plant>& InProcessServer::plant() const noexcept {
  return registrations_->plant;
}

std::size_t InProcessServer::liveObjects() { return com::liveObjects(); }

}  // namespace Morvane::sim
