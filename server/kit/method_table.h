// Method tables for server objects written in C++: an interface pointer points at an Identity,
// whose first member is the method table; every entry forwards to the C++ object behind it.
//
// A Handler answers the three IUnknown entries and every slot listed in Interface::slots:
//   int32_t queryInterface(const interfaces::Guid& iid, void** object);
//   uint32_t addRef();
//   uint32_t release();
//   template <std::size_t I, class... Arguments> Result invoke(Arguments...);  // I indexes slots
// Every other entry of the table reports the call and aborts the process.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

#include <morvane/interfaces/slot.h>

#include "platform/com_abi.h"
#include "platform/com_runtime.h"

namespace Morvane::kit {

struct Identity {
  const platform::AnyEntry* methodTable;
  void* owner;
};

template <class Handler>
Handler& ownerOf(void* self) {
  return *static_cast<Handler*>(static_cast<Identity*>(self)->owner);
}

// Reports a call of a slot that the server does not implement, then aborts.
[[noreturn]] void unexpectedSlot(const char* interfaceName, std::size_t slot);

namespace detail {

template <class Interface, std::size_t Index>
void MORVANE_STDCALL unexpectedEntry(void*) {
  unexpectedSlot(Interface::name, Index);
}

template <class Handler>
int32_t MORVANE_STDCALL queryInterfaceEntry(void* self, const interfaces::Guid* iid, void** out) {
  if (iid == nullptr || out == nullptr) return platform::kPointer;
  return ownerOf<Handler>(self).queryInterface(*iid, out);
}

template <class Handler>
uint32_t MORVANE_STDCALL addRefEntry(void* self) {
  return ownerOf<Handler>(self).addRef();
}

template <class Handler>
uint32_t MORVANE_STDCALL releaseEntry(void* self) {
  return ownerOf<Handler>(self).release();
}

template <class Handler, std::size_t I, class SlotType>
struct SlotEntry;

template <class Handler, std::size_t I, class Result, class... Arguments>
struct SlotEntry<Handler, I, interfaces::Slot<Result(Arguments...)>> {
  static Result MORVANE_STDCALL entry(void* self, Arguments... arguments) {
    return ownerOf<Handler>(self).template invoke<I>(arguments...);
  }
};

template <class Function>
platform::AnyEntry erase(Function function) {
  return reinterpret_cast<platform::AnyEntry>(function);
}

}  // namespace detail

template <class Interface, class Handler>
class MethodTable {
 public:
  static const platform::AnyEntry* get() {
    static const MethodTable table;
    return table.entries_.data();
  }

 private:
  using Slots = decltype(Interface::slots);

  static constexpr bool slotsAreDistinct() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      const std::size_t indexes[] = {std::get<I>(Interface::slots).index...};
      for (std::size_t a = 0; a < sizeof...(I); ++a) {
        for (std::size_t b = a + 1; b < sizeof...(I); ++b) {
          if (indexes[a] == indexes[b]) return false;
        }
      }
      return true;
    }
    (std::make_index_sequence<std::tuple_size_v<Slots>>{});
  }
  static_assert(slotsAreDistinct(), "two slots of the interface share a slot number");

  MethodTable() : entries_(unexpectedEntries(std::make_index_sequence<Interface::slotCount>{})) {
    entries_[0] = detail::erase(&detail::queryInterfaceEntry<Handler>);
    entries_[1] = detail::erase(&detail::addRefEntry<Handler>);
    entries_[2] = detail::erase(&detail::releaseEntry<Handler>);
    fillSlots(std::make_index_sequence<std::tuple_size_v<Slots>>{});
  }

  // A braced list rather than a fold: a fold over a few hundred slots passes some compilers'
  // nesting limits.
  template <std::size_t... Index>
  static std::vector<platform::AnyEntry> unexpectedEntries(std::index_sequence<Index...>) {
    return {detail::erase(&detail::unexpectedEntry<Interface, Index>)...};
  }

  template <std::size_t... I>
  void fillSlots(std::index_sequence<I...>) {
    (fillSlot<I>(), ...);
  }

  template <std::size_t I>
  void fillSlot() {
    constexpr auto slot = std::get<I>(Interface::slots);
    static_assert(slot.index > 2 && slot.index < Interface::slotCount);
    using SlotType = std::remove_cv_t<decltype(slot)>;
    entries_[slot.index] = detail::erase(&detail::SlotEntry<Handler, I, SlotType>::entry);
  }

  std::vector<platform::AnyEntry> entries_;
};

}  // namespace Morvane::kit
