// A server object that answers one slot the way the server would, writing realistic bytes into
// what the caller lent it, and every other slot with 0; registered for its class while it lives.
// The benchmarks of decoders use it, so that what they decode is what a plant would send; with
// an answer of no slot it is the null server of the other benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "kit/class_factory.h"
#include "kit/object.h"

namespace Morvane::bench {

// Whether `Answer` answers the slot numbered `Index`; one without a `slot` answers none.
template <class Answer, std::size_t Index>
constexpr bool answersSlot() {
  if constexpr (requires { Answer::slot.index; }) {
    return Answer::slot.index == Index;
  } else {
    return false;
  }
}

// Answer: `static constexpr auto slot` (the slot it answers) and a call operator taking that
// slot's arguments; or neither, for a server that answers every slot with 0.
template <class Interface, class Answer>
class AnsweringServer : public kit::Object<Interface, AnsweringServer<Interface, Answer>> {
 public:
  explicit AnsweringServer(Answer answer = Answer{})
      : answer_(std::move(answer)),
        factory_([this](const interfaces::Guid& iid, void** object) {
          return this->queryInterface(iid, object);
        }),
        registration_(Interface::classId, factory_) {}

  template <std::size_t Index, class... Arguments>
  auto answer(kit::At<Index>, Arguments... arguments) {
    if constexpr (answersSlot<Answer, Index>()) {
      return answer_(arguments...);
    } else {
      return resultOf(kit::slotNumbered<Interface, Index>);
    }
  }

 private:
  template <class Result, class... Arguments>
  static Result resultOf(const interfaces::Slot<Result(Arguments...)>&) {
    return Result{};
  }

  [[no_unique_address]] Answer answer_;
  kit::ClassFactory factory_;
  kit::ClassRegistration registration_;
};

}  // namespace Morvane::bench
