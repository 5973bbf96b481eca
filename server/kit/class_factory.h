// A class object for servers written here, and its registration with the COM runtime of this
// process, so that the library creates them through its real creation path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <morvane/interfaces/com.h>

#include "kit/method_table.h"
#include "platform/com_runtime.h"

namespace Morvane::kit {

class ClassFactory {
 public:
  // `create` answers CreateInstance for the requested interface (aggregation is refused
  // before it is asked).
  using Create = std::function<int32_t(const interfaces::Guid& iid, void** object)>;

  explicit ClassFactory(Create create);
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  void* pointer() { return &identity_; }
  uint32_t references() const { return references_; }

  int32_t queryInterface(const interfaces::Guid& iid, void** object);
  uint32_t addRef() { return ++references_; }
  uint32_t release() { return --references_; }

  template <std::size_t I, class... Arguments>
  int32_t invoke(Arguments... arguments) {
    if constexpr (I == 0) {
      return createInstance(arguments...);
    } else {
      return platform::kOk;  // LockServer: the object lives as long as its owner anyway
    }
  }

 private:
  int32_t createInstance(void* outer, const interfaces::Guid* iid, void** object);

  Identity identity_;
  std::atomic<uint32_t> references_{0};
  Create create_;
};

// Registers a class object for the life of the guard.
class ClassRegistration {
 public:
  ClassRegistration(const interfaces::Guid& classId, ClassFactory& factory);
  ~ClassRegistration();
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

  int32_t result() const { return result_; }

 private:
  uint32_t cookie_ = 0;
  int32_t result_;
};

}  // namespace Morvane::kit
