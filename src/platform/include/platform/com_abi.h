// The binary shape of a COM call on this target: the calling convention, the method table
// entry type, and reading entry N of an object's method table.
#pragma once

#include <cstddef>

static_assert(sizeof(void*) == 4, "Morvane only runs inside 32-bit processes");

#if defined(_WIN32)
#define MORVANE_STDCALL __stdcall
#elif defined(__i386__) && defined(__GNUC__)
// 32-bit Linux has stdcall too; using it here makes the fast build catch a slot called with
// the wrong arguments the same way the Windows build does (the callee pops its arguments).
#define MORVANE_STDCALL __attribute__((stdcall))
#else
#define MORVANE_STDCALL
#endif

namespace Morvane::platform {

// The entry type of a slot with this signature: the interface pointer comes first.
template <class Signature>
struct Entry;
template <class Result, class... Arguments>
struct Entry<Result(Arguments...)> {
  using type = Result(MORVANE_STDCALL*)(void* self, Arguments...);
};
template <class Signature>
using EntryOf = typename Entry<Signature>::type;

// A method table entry with its real type erased; it is cast back to the slot's own type
// before it is called.
using AnyEntry = void(MORVANE_STDCALL*)();

// The method table of a COM object is the pointer stored in its first four bytes.
inline AnyEntry methodTableEntry(void* object, std::size_t slot) {
  auto* const* table = *static_cast<AnyEntry* const*>(object);
  return table[slot];
}

template <class Function>
Function entryAs(void* object, std::size_t slot) {
  return reinterpret_cast<Function>(methodTableEntry(object, slot));
}

}  // namespace Morvane::platform
