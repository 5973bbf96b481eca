// What a baseline calls: a server object created through the COM runtime and called by slot, the
// way the wrappers reach it, with no wrapper in between.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <morvane/interfaces/server.h>
#include "foundation/slot.h"
#include "platform/com_runtime.h"

namespace Morvane::bench {

using foundation::call;

// One server object of Interface's class, released once when the guard ends.
template <class Interface>
class BareObject {
 public:
  BareObject() { platform::createInstance(Interface::classId, Interface::interfaceId, &pointer_); }
  ~BareObject() {
    if (pointer_ != nullptr) call(pointer_, interfaces::unknown::Release);
  }
  BareObject(const BareObject&) = delete;
  BareObject& operator=(const BareObject&) = delete;

  void* get() const { return pointer_; }
  // The pointer for an operation's call: an operation refuses a released wrapper before it
  // reaches the server, so the baselines of the operations test it too.
  void* live() const {
    if (pointer_ == nullptr) throw std::logic_error("the server object is released");
    return pointer_;
  }

 private:
  void* pointer_ = nullptr;
};

// Little-endian fields of server records, by hand: this target is little-endian.
inline void putField(uint8_t* record, std::size_t offset, int32_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}
inline void putField16(uint8_t* record, std::size_t offset, uint16_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}
inline uint16_t field16(const uint8_t* bytes, std::size_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace Morvane::bench
