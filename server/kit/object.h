// kit::Object: the base of every server object written here. It holds the object's reference
// count and answers QueryInterface, and it builds the object's method table, whose entries call
// the derived class by slot:
//
//   class Communication : public kit::Object<interfaces::ESCommunication, Communication> {
//    public:
//     int32_t answer(kit::At<interfaces::ESCommunication::Open.index>, const uint8_t* record);
//     int32_t answer(kit::At<interfaces::ESCommunication::Close.index>);
//   };
//
// A derived class answers the slots it implements, each with the slot's own arguments (or ones
// they convert to); a template `answer(kit::At<Index>, Arguments...)` answers every listed slot.
// A listed slot that it does not answer, and every slot that Interface::slots does not list,
// reports its interface and number and aborts the process: a call that the server does not
// expect is never silently answered. An unlisted slot can only abort: its signature is unknown
// here, and under stdcall the callee pops its own arguments, so an entry that does not know
// their size cannot return to its caller with the stack intact.
//
// A derived class that declares `static constexpr int32_t kAnswerWhenThrown` has every answer
// that throws answer that code instead, so that no exception leaves a call; without it an
// exception passes to the caller.
//
// IUnknown: QueryInterface answers IUnknown and Interface::interfaceId; AddRef and Release count
// atomically. A derived class may hide queryInterface, addRef or release to do more (calling the
// base's), and may declare
//   void lastReleased();       // the count came back to 0 (the base does nothing: the object
//                              // belongs to whoever made it, not to its count)
//   void releasedTooOften();   // Release with a count of 0 (the base reports it and aborts)
#pragma once

#include <morvane/interfaces/com.h>
#include <morvane/interfaces/slot.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com_abi.h"
#include "platform/com_runtime.h"

namespace Morvane::kit {

// The tag of slot Index in a derived class's answers.
template <std::size_t Index>
using At = std::integral_constant<std::size_t, Index>;

// Reports a call of a slot that the server does not implement, then aborts. `slotName` is null
// for a slot that the interface does not list.
[[noreturn]] void unexpectedSlot(const char* interfaceName, std::size_t slot, const char* slotName);
// Reports a Release of an object whose count is 0, then aborts.
[[noreturn]] void releasedTooOften(const char* interfaceName);

namespace detail {

// Where an interface pointer points: the method table first, as every COM object has it.
struct Identity {
  const platform::AnyEntry* methodTable;
  void* object;  // the kit::Object behind it
};

template <class Interface, std::size_t Number>
consteval std::size_t positionOfSlot() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    std::size_t position = sizeof...(I);
    ((std::get<I>(Interface::slots).index == Number ? position = I : 0), ...);
    return position;
  }
  (std::make_index_sequence<std::tuple_size_v<decltype(Interface::slots)>>{});
}

}  // namespace detail

// The slot of Interface::slots with this number (for a template answer that needs its name).
template <class Interface, std::size_t Number>
inline constexpr auto slotNumbered =
    std::get<detail::positionOfSlot<Interface, Number>()>(Interface::slots);

template <class Interface, class Derived>
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The interface pointer that clients hold.
  void* pointer() { return &identity_; }
  uint32_t references() const { return references_.load(); }

  int32_t queryInterface(const interfaces::Guid& iid, void** object) {
    if (!(iid == interfaces::kIidUnknown || iid == Interface::interfaceId)) {
      *object = nullptr;
      return platform::kNoInterface;
    }
    derived().addRef();
    *object = pointer();
    return platform::kOk;
  }

  uint32_t addRef() { return ++references_; }

  uint32_t release() {
    uint32_t count = references_.load();
    do {
      if (count == 0) {
        derived().releasedTooOften();
        return 0;
      }
    } while (!references_.compare_exchange_weak(count, count - 1));
    if (count == 1) derived().lastReleased();
    return count - 1;
  }

  void lastReleased() {}
  [[noreturn]] void releasedTooOften() { kit::releasedTooOften(Interface::name); }

 protected:
  Object() : identity_{methodTable(), this} {}
  ~Object() = default;

 private:
  Derived& derived() { return static_cast<Derived&>(*this); }

  static Derived& behind(void* self) {
    return static_cast<Object*>(static_cast<detail::Identity*>(self)->object)->derived();
  }

  // --- the method table ---

  template <class SlotType>
  struct Entries;

  template <class Result, class... Arguments>
  struct Entries<interfaces::Slot<Result(Arguments...)>> {
    template <std::size_t Number>
    static Result MORVANE_STDCALL answered(void* self, Arguments... arguments) {
      if constexpr (requires { Derived::kAnswerWhenThrown; }) {
        try {
          return behind(self).answer(At<Number>{}, arguments...);
        } catch (...) {
          return static_cast<Result>(Derived::kAnswerWhenThrown);
        }
      } else {
        return behind(self).answer(At<Number>{}, arguments...);
      }
    }
    template <std::size_t Number>
    static Result MORVANE_STDCALL unanswered(void* /*self*/, Arguments... /*arguments*/) {
      unexpectedSlot(Interface::name, Number, slotNumbered<Interface, Number>.name);
    }
    template <std::size_t Number>
    static constexpr bool isAnswered = requires(Derived& object, Arguments... arguments) {
      { object.answer(At<Number>{}, arguments...) } -> std::convertible_to<Result>;
    };
  };

  template <std::size_t Number>
  static void MORVANE_STDCALL unlisted(void* /*self*/) {
    unexpectedSlot(Interface::name, Number, nullptr);
  }

  static int32_t MORVANE_STDCALL queryInterfaceEntry(void* self, const interfaces::Guid* iid,
                                                     void** object) {
    if (iid == nullptr || object == nullptr) return platform::kPointer;
    return behind(self).queryInterface(*iid, object);
  }
  static uint32_t MORVANE_STDCALL addRefEntry(void* self) { return behind(self).addRef(); }
  static uint32_t MORVANE_STDCALL releaseEntry(void* self) { return behind(self).release(); }

  template <class Function>
  static platform::AnyEntry erase(Function function) {
    return reinterpret_cast<platform::AnyEntry>(function);
  }

  // A braced list rather than a fold: a fold over a few hundred slots passes some compilers'
  // nesting limits.
  template <std::size_t... Number>
  static std::vector<platform::AnyEntry> unlistedEntries(
      std::index_sequence<Number...> /*numbers*/) {
    return {erase(&unlisted<Number>)...};
  }

  template <std::size_t Position>
  static void fill(std::vector<platform::AnyEntry>& entries) {
    constexpr auto slot = std::get<Position>(Interface::slots);
    static_assert(slot.index > 2 && slot.index < Interface::slotCount);
    using Slot = Entries<std::remove_cv_t<decltype(slot)>>;
    if constexpr (Slot::template isAnswered<slot.index>) {
      entries[slot.index] = erase(&Slot::template answered<slot.index>);
    } else {
      entries[slot.index] = erase(&Slot::template unanswered<slot.index>);
    }
  }

  static constexpr bool slotsAreDistinct() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      const std::size_t numbers[] = {std::get<I>(Interface::slots).index...};
      for (std::size_t a = 0; a < sizeof...(I); ++a) {
        for (std::size_t b = a + 1; b < sizeof...(I); ++b) {
          if (numbers[a] == numbers[b]) return false;
        }
      }
      return true;
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(Interface::slots)>>{});
  }

  static const platform::AnyEntry* methodTable() {
    static_assert(slotsAreDistinct(), "two slots of the interface share a slot number");
    static const std::vector<platform::AnyEntry> table = [] {
      auto entries = unlistedEntries(std::make_index_sequence<Interface::slotCount>{});
      entries[interfaces::unknown::QueryInterface.index] = erase(&queryInterfaceEntry);
      entries[interfaces::unknown::AddRef.index] = erase(&addRefEntry);
      entries[interfaces::unknown::Release.index] = erase(&releaseEntry);
      [&]<std::size_t... Position>(std::index_sequence<Position...>) {
        (fill<Position>(entries), ...);
      }
      (std::make_index_sequence<std::tuple_size_v<decltype(Interface::slots)>>{});
      return entries;
    }();
    return table.data();
  }

  detail::Identity identity_;
  std::atomic<uint32_t> references_{0};
};

}  // namespace Morvane::kit
