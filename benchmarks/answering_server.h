// A server object that answers one slot the way the server would, writing realistic bytes into
// what the caller lent it, and every other slot with 0; registered for its class while it lives.
// The benchmarks of decoders use it, so that what they decode is what a plant would send.
#pragma once

#include <atomic>
#include <cstdint>
#include <tuple>
#include <utility>

#include "kit/class_factory.h"
#include "platform/com_runtime.h"

namespace Morvane::bench {

// Answer: `static constexpr auto slot` (the slot it answers) and a call operator taking that
// slot's arguments.
template <class Interface, class Answer>
class AnsweringServer {
 public:
  explicit AnsweringServer(Answer answer)
      : answer_(std::move(answer)),
        identity_{kit::MethodTable<Interface, AnsweringServer>::get(), this},
        factory_([this](const interfaces::Guid& iid, void** object) {
          return queryInterface(iid, object);
        }),
        registration_(Interface::classId, factory_) {}

  int32_t queryInterface(const interfaces::Guid& iid, void** object) {
    if (!(iid == interfaces::kIidUnknown || iid == Interface::interfaceId)) {
      *object = nullptr;
      return platform::kNoInterface;
    }
    addRef();
    *object = &identity_;
    return platform::kOk;
  }
  uint32_t addRef() { return ++references_; }
  uint32_t release() { return --references_; }

  template <std::size_t I, class... Arguments>
  auto invoke(Arguments... arguments) {
    constexpr auto slot = std::get<I>(Interface::slots);
    if constexpr (slot.index == Answer::slot.index) {
      return answer_(arguments...);
    } else {
      return decltype(resultOf(slot)){};
    }
  }

 private:
  template <class Result, class... Arguments>
  static Result resultOf(const interfaces::Slot<Result(Arguments...)>&);

  Answer answer_;
  kit::Identity identity_;
  std::atomic<uint32_t> references_{0};
  kit::ClassFactory factory_;
  kit::ClassRegistration registration_;
};

}  // namespace Morvane::bench
