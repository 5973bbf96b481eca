// The COM runtime as Morvane sees it: object creation for the wrappers, and thread set-up and
// class registration for the hosts of server objects (tests, the server kit).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Morvane::platform {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
};
// Read in place of the runtime's own identifiers (a server's QueryInterface receives one).
static_assert(sizeof(Guid) == 16 && std::is_standard_layout_v<Guid>);

// IUnknown and IClassFactory, which every runtime asks a registered class object for.
inline constexpr Guid kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kFalse = 1;
inline constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002U);
inline constexpr int32_t kPointer = static_cast<int32_t>(0x80004003U);
inline constexpr int32_t kNoAggregation = static_cast<int32_t>(0x80040110U);
inline constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154U);
inline constexpr int32_t kNotInitialized = static_cast<int32_t>(0x800401F0U);

// The registry form of an identifier, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the runtime
// itself writes it (for diagnostics, and for checking what the runtime receives).
std::string guidText(const Guid& id);

// CoCreateInstance(classId, no outer object, in-process server, interfaceId, object).
// *object is null unless the result is 0.
int32_t createInstance(const Guid& classId, const Guid& interfaceId, void** object);

// CoInitializeEx for a single-threaded apartment / CoUninitialize, for the calling thread.
int32_t initializeThread();
void uninitializeThread();

// CoRegisterClassObject / CoRevokeClassObject for an in-process class object (an IUnknown
// that answers IClassFactory). The runtime holds a reference while the class is registered.
int32_t registerClassObject(const Guid& classId, void* classObject, uint32_t& cookie);
int32_t revokeClassObject(uint32_t cookie);

}  // namespace Morvane::platform
