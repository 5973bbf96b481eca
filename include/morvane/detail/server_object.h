// The one interface pointer that a wrapper owns. Not for callers: wrappers hold it as their
// only member and release it through it, exactly once.
#pragma once

#include <utility>

namespace Morvane::detail {

struct Factory;

class ServerObject {
 public:
  ServerObject() noexcept = default;
  // Adopts the one reference that the creation call returned.
  explicit ServerObject(void* pointer) noexcept : pointer_(pointer) {}
  ServerObject(ServerObject&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ServerObject(const ServerObject&) = delete;
  ServerObject& operator=(const ServerObject&) = delete;
  ServerObject& operator=(ServerObject&&) = delete;
  ~ServerObject() { release(); }

  // The release routine behind Dispose and destruction: calls Release once, then holds null.
  void release() noexcept;

  // The borrowed pointer, without a reference of its own; null once released.
  void* raw() const noexcept { return pointer_; }

  // The pointer for a call of className::operation; throws ObjectReleasedError once released.
  // Inline, with the throw out of line, so that a live object costs one test on every call.
  void* live(const char* className, const char* operation) const {
    if (pointer_ == nullptr) [[unlikely]] {
      throwReleased(className, operation);
    }
    return pointer_;
  }

 private:
  [[noreturn]] static void throwReleased(const char* className, const char* operation);

  void* pointer_ = nullptr;
};

}  // namespace Morvane::detail
