// A server that answers every slot with 0 and records nothing, so a benchmark measures the
// library's own work around each call.
#pragma once

#include <cstdint>

#include "kit/class_factory.h"
#include "kit/object.h"
#include "platform/com_runtime.h"

namespace Morvane::bench {

template <class Interface>
class NullServer : public kit::Object<Interface, NullServer<Interface>> {
 public:
  NullServer()
      : factory_([this](const interfaces::Guid& iid, void** object) {
          return this->queryInterface(iid, object);
        }),
        registration_(Interface::classId, factory_) {}

  template <std::size_t Index, class... Arguments>
  auto answer(kit::At<Index>, Arguments...) {
    return resultOf(kit::slotNumbered<Interface, Index>);
  }

 private:
  template <class Result, class... Arguments>
  static Result resultOf(const interfaces::Slot<Result(Arguments...)>&) {
    return Result{};
  }

  kit::ClassFactory factory_;
  kit::ClassRegistration registration_;
};

}  // namespace Morvane::bench
