// What every COM object and runtime shares: the identifier type, and the two interfaces that
// every object (IUnknown) and every class object (IClassFactory) answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include <morvane/interfaces/slot.h>

namespace Morvane::interfaces {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
};
// Read in place of the runtime's own identifiers (a server's QueryInterface receives one).
static_assert(sizeof(Guid) == 16 && std::is_standard_layout_v<Guid>);

inline constexpr Guid kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// IUnknown, the first three slots of every interface.
namespace unknown {
inline constexpr Slot<int32_t(const Guid*, void**)> QueryInterface{0, "QueryInterface"};
inline constexpr Slot<uint32_t()> AddRef{1, "AddRef"};
inline constexpr Slot<uint32_t()> Release{2, "Release"};
}  // namespace unknown

struct IClassFactory {
  static constexpr const char* name = "IClassFactory";
  static constexpr Guid interfaceId = kIidClassFactory;
  static constexpr std::size_t slotCount = 5;
  // Outer object; interface identifier; the new object.
  static constexpr Slot<int32_t(void*, const Guid*, void**)> CreateInstance{3, "CreateInstance"};
  static constexpr Slot<int32_t(int32_t)> LockServer{4, "LockServer"};

  static constexpr auto slots = std::tuple{CreateInstance, LockServer};
};

}  // namespace Morvane::interfaces
