// The COM runtime as Morvane sees it: object creation for the wrappers, and thread set-up and
// class registration for the hosts of server objects (tests, the server kit).
#pragma once

#include <morvane/interfaces/com.h>

#include <cstdint>
#include <string>

namespace Morvane::platform {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kFalse = 1;
inline constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002U);
inline constexpr int32_t kPointer = static_cast<int32_t>(0x80004003U);
inline constexpr int32_t kNoAggregation = static_cast<int32_t>(0x80040110U);
inline constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154U);
inline constexpr int32_t kNotInitialized = static_cast<int32_t>(0x800401F0U);

// The registry form of an identifier, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the runtime
// itself writes it (for diagnostics, and for checking what the runtime receives).
std::string guidText(const interfaces::Guid& id);

// CoCreateInstance(classId, no outer object, in-process server, interfaceId, object).
// *object is null unless the result is 0.
int32_t createInstance(const interfaces::Guid& classId, const interfaces::Guid& interfaceId,
                       void** object);

// How a thread joins COM: in a single-threaded apartment of its own, or in the process's
// multithreaded one. Applications get the multithreaded one (ComApartment); the tests set their
// thread up single-threaded, because while any thread of a process is in the multithreaded
// apartment the real runtime also serves threads that never set themselves up.
enum class Apartment { singleThreaded, multithreaded };

// CoInitializeEx / CoUninitialize for the calling thread. The stand-in counts the set-ups of
// each thread and has no apartments.
int32_t initializeThread(Apartment apartment);
void uninitializeThread();

// CoRegisterClassObject / CoRevokeClassObject for an in-process class object (an IUnknown
// that answers IClassFactory). The runtime holds a reference while the class is registered.
int32_t registerClassObject(const interfaces::Guid& classId, void* classObject, uint32_t& cookie);
int32_t revokeClassObject(uint32_t cookie);

}  // namespace Morvane::platform
