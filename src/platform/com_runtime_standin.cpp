// The COM runtime stand-in for platforms without one: per-thread initialisation, a process
// table of registered class objects, and creation through a class object's CreateInstance.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/com_abi.h"
#include "platform/com_runtime.h"

namespace Morvane::platform {
namespace {

using interfaces::Guid;
using interfaces::kIidClassFactory;

using AddRefEntry = uint32_t(MORVANE_STDCALL*)(void*);
using ReleaseEntry = uint32_t(MORVANE_STDCALL*)(void*);
using QueryInterfaceEntry = int32_t(MORVANE_STDCALL*)(void*, const Guid*, void**);
using CreateInstanceEntry = int32_t(MORVANE_STDCALL*)(void*, void*, const Guid*, void**);

constexpr std::size_t kQueryInterfaceSlot = interfaces::unknown::QueryInterface.index;
constexpr std::size_t kAddRefSlot = interfaces::unknown::AddRef.index;
constexpr std::size_t kReleaseSlot = interfaces::unknown::Release.index;
constexpr std::size_t kCreateInstanceSlot = interfaces::IClassFactory::CreateInstance.index;

// Initialisation is per thread, as the runtime keeps it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
thread_local int tInitializeCount = 0;

struct Registration {
  uint32_t cookie;
  Guid classId;
  void* classObject;
};

// The process-wide class table, as the real runtime keeps one.
class ClassTable {
 public:
  uint32_t add(const Guid& classId, void* classObject) {
    std::scoped_lock lock(mutex_);
    const uint32_t cookie = nextCookie_++;
    entries_.push_back({cookie, classId, classObject});
    return cookie;
  }

  void* take(uint32_t cookie) {
    std::scoped_lock lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      if (entry->cookie == cookie) {
        void* classObject = entry->classObject;
        entries_.erase(entry);
        return classObject;
      }
    }
    return nullptr;
  }

  // Returns the most recent registration of the class with a reference added, or null.
  void* find(const Guid& classId) {
    std::scoped_lock lock(mutex_);
    const auto entry =
        std::find_if(entries_.rbegin(), entries_.rend(),
                     [&classId](const Registration& r) { return r.classId == classId; });
    if (entry != entries_.rend()) {
      entryAs<AddRefEntry>(entry->classObject, kAddRefSlot)(entry->classObject);
      return entry->classObject;
    }
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::vector<Registration> entries_;
  uint32_t nextCookie_ = 1;
};

ClassTable& classTable() {
  static ClassTable table;
  return table;
}

void release(void* object) { entryAs<ReleaseEntry>(object, kReleaseSlot)(object); }

}  // namespace

std::string guidText(const Guid& id) {
  char text[39] = {};
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.data1), id.data2, id.data3, id.data4[0], id.data4[1],
                id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

int32_t createInstance(const Guid& classId, const Guid& interfaceId, void** object) {
  if (object == nullptr) return kPointer;
  *object = nullptr;
  if (tInitializeCount == 0) return kNotInitialized;
  void* classObject = classTable().find(classId);
  if (classObject == nullptr) return kClassNotRegistered;

  void* factory = nullptr;
  int32_t result = entryAs<QueryInterfaceEntry>(classObject, kQueryInterfaceSlot)(
      classObject, &kIidClassFactory, &factory);
  release(classObject);
  if (result != kOk) return result;

  result = entryAs<CreateInstanceEntry>(factory, kCreateInstanceSlot)(factory, nullptr,
                                                                      &interfaceId, object);
  release(factory);
  // Like the real runtime: a failure leaves no object, a success code (S_FALSE too) keeps it.
  if (result < 0) *object = nullptr;
  return result;
}

int32_t initializeThread(Apartment /*apartment*/) { return tInitializeCount++ == 0 ? kOk : kFalse; }

void uninitializeThread() {
  if (tInitializeCount > 0) --tInitializeCount;
}

int32_t registerClassObject(const Guid& classId, void* classObject, uint32_t& cookie) {
  cookie = 0;
  if (classObject == nullptr) return kPointer;
  if (tInitializeCount == 0) return kNotInitialized;
  entryAs<AddRefEntry>(classObject, kAddRefSlot)(classObject);
  cookie = classTable().add(classId, classObject);
  return kOk;
}

int32_t revokeClassObject(uint32_t cookie) {
  void* classObject = classTable().take(cookie);
  if (classObject == nullptr) return static_cast<int32_t>(0x80040006U);  // CO_E_OBJNOTREG
  release(classObject);
  return kOk;
}

}  // namespace Morvane::platform
