// Registers the simulator's ten server classes for this process, for the life of the object,
// so that the library's factories create simulated objects over `plant`.
//
//   Morvane::ComApartment apartment;                 // the thread is set up for COM first
//   Morvane::sim::InProcessServer server(Morvane::sim::Plant::makeDefault());
//   Morvane::MRVCommunicationW* communication = nullptr;
//   Morvane::MRVCommunicationW::CreateCommunicationW(communication);  // a simulated object
//
// Under a COM runtime a class registered this way is found by the apartment that registered
// it: a thread of its own makes its own server over the same plant.
#pragma once

#include <cstddef>
#include <memory>

#include "morvane/sim/plant.h"

namespace Morvane::sim {

class InProcessServer {
 public:
  // Throws std::runtime_error, naming the class and the runtime's code, when a class cannot be
  // registered (the thread is not set up for COM); nothing stays registered then.
  explicit InProcessServer(std::shared_ptr<Plant> plant);
  ~InProcessServer();
  InProcessServer(const InProcessServer&) = delete;
  InProcessServer& operator=(const InProcessServer&) = delete;

  const std::shared_ptr<Plant>& plant() const noexcept;

  // Simulated server objects alive in this process, made by any server; 0 once every object
  // handed out has been released.
  static std::size_t liveObjects();

 private:
  struct Registrations;
  std::unique_ptr<Registrations> registrations_;
};

}  // namespace Morvane::sim
