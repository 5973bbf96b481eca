// The base of every simulated server object, on the kit's server-object base: the kit keeps the
// reference count, QueryInterface and the method table; this adds creation with the caller's
// one reference, the end of the object at its last release, the recognition of an interface
// pointer as one of its own class, and the count of live objects. A derived class answers each
// slot with an overload answer(At<slot>, arguments...), as on the kit; no exception leaves a COM
// call (kAnswerWhenThrown).
#pragma once

#include <morvane/sim/result_codes.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "com/interfaces.h"
#include "kit/object.h"

namespace Morvane::sim::com {

using kit::At;

// Simulated objects alive in this process (an in-process server may unload at none).
std::size_t liveObjects();

namespace detail {
void objectCreated();
void objectDestroyed();
}  // namespace detail

template <class Interface, class Derived>
class Object : public kit::Object<Interface, Derived> {
  using Base = kit::Object<Interface, Derived>;

 public:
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

  // The object behind `pointer` when it is an interface pointer of this class, else null.
  static Derived* fromPointer(void* pointer) {
    if (pointer == nullptr) return nullptr;
    auto* identity = static_cast<kit::detail::Identity*>(pointer);
    if (identity->methodTable != methodTableOfClass().load()) return nullptr;
    return static_cast<Derived*>(static_cast<Base*>(identity->object));
  }

  // An answer that cannot be built (no memory for it) is a call that did not happen.
  static constexpr int32_t kAnswerWhenThrown = result::invalidArgument;

  void lastReleased() { std::unique_ptr<Derived>(static_cast<Derived*>(this)).reset(); }

 protected:
  Object() {
    methodTableOfClass() = static_cast<kit::detail::Identity*>(this->pointer())->methodTable;
    detail::objectCreated();
  }
  ~Object() { detail::objectDestroyed(); }

 private:
  // The method table of the class, known once an object of it exists.
  static std::atomic<const platform::AnyEntry*>& methodTableOfClass() {
    static std::atomic<const platform::AnyEntry*> table{nullptr};
    return table;
  }
};

}  // namespace Morvane::sim::com
