// The base of every simulated server object: one interface, reference counting and
// QueryInterface, and each slot of the interface's table answered by an overload of the
// derived class's answer(At<slot>, arguments...).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include <morvane/sim/result_codes.h>

#include "com/interfaces.h"
#include "kit/method_table.h"

namespace Morvane::sim::com {

// The tag of slot N, for the overloads that answer it.
template <std::size_t N>
using At = std::integral_constant<std::size_t, N>;

// Simulated objects alive in this process (an in-process server may unload at none).
std::size_t liveObjects();

namespace detail {
void objectCreated();
void objectDestroyed();
}  // namespace detail

template <class Interface, class Derived>
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Creates an object and hands out `interfaceId` of it with the one reference of the caller.
  template <class... Arguments>
  static int32_t create(const interfaces::Guid& interfaceId, void** object,
                        Arguments&&... arguments) {
    auto made = std::make_unique<Derived>(std::forward<Arguments>(arguments)...);
    const int32_t result = made->queryInterface(interfaceId, object);
    // The reference just taken owns the object now.
    if (result == platform::kOk) static_cast<void>(made.release());
    return result;
  }

  void* pointer() { return &identity_; }

  // Whether `pointer` is an interface pointer of an object of this class; its object if so.
  static Derived* fromPointer(void* pointer) {
    if (pointer == nullptr) return nullptr;
    auto* identity = static_cast<kit::Identity*>(pointer);
    if (identity->methodTable != kit::MethodTable<Interface, Object>::get()) return nullptr;
    return static_cast<Derived*>(static_cast<Object*>(identity->owner));
  }

  // --- IUnknown, called through the method table ---

  int32_t queryInterface(const interfaces::Guid& iid, void** object) {
    if (iid == interfaces::kIidUnknown || iid == Interface::interfaceId) {
      addRef();
      *object = pointer();
      return platform::kOk;
    }
    *object = nullptr;
    return platform::kNoInterface;
  }

  uint32_t addRef() { return ++references_; }

  uint32_t release() {
    const uint32_t left = --references_;
    if (left == 0) std::unique_ptr<Derived>(static_cast<Derived*>(this)).reset();
    return left;
  }

  template <std::size_t I, class... Arguments>
  auto invoke(Arguments... arguments) {
    constexpr auto slot = std::get<I>(Interface::slots);
    // Nothing may unwind into the caller of a COM call: an answer that cannot be built (no
    // memory for it) is a call that did not happen.
    try {
      return static_cast<Derived*>(this)->answer(At<slot.index>{}, arguments...);
    } catch (...) {
      return result::invalidArgument;
    }
  }

 protected:
  Object() : identity_{kit::MethodTable<Interface, Object>::get(), this} {
    detail::objectCreated();
  }
  ~Object() { detail::objectDestroyed(); }

 private:
  kit::Identity identity_;
  std::atomic<uint32_t> references_{0};
};

}  // namespace Morvane::sim::com
