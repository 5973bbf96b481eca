// A server that answers every slot with 0 and records nothing, so a benchmark measures the
// library's own work around each call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kit/class_factory.h"
#include "platform/com_runtime.h"

namespace Morvane::bench {

template <class Interface>
class NullServer {
 public:
  NullServer()
      : identity_{kit::MethodTable<Interface, NullServer>::get(), this},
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
  auto invoke(Arguments...) {
    using Result = decltype(resultOf(std::get<I>(Interface::slots)));
    return Result{};
  }

 private:
  template <class Result, class... Arguments>
  static Result resultOf(const interfaces::Slot<Result(Arguments...)>&);

  kit::Identity identity_;
  std::atomic<uint32_t> references_{0};
  kit::ClassFactory factory_;
  kit::ClassRegistration registration_;
};

}  // namespace Morvane::bench
