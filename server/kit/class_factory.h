// A class object for servers written here, and its registration with the COM runtime of this
// process, so that the library creates them through its real creation path.
#pragma once

#include <morvane/interfaces/com.h>

#include <cstdint>
#include <functional>

#include "kit/object.h"
#include "platform/com_runtime.h"

namespace Morvane::kit {

class ClassFactory : public Object<interfaces::IClassFactory, ClassFactory> {
 public:
  // `create` answers CreateInstance for the requested interface (aggregation is refused
  // before it is asked).
  using Create = std::function<int32_t(const interfaces::Guid& iid, void** object)>;

  explicit ClassFactory(Create create);

  int32_t answer(At<interfaces::IClassFactory::CreateInstance.index> /*slot*/, void* outer,
                 const interfaces::Guid* iid, void** object);
  // The object lives as long as its owner anyway. A member like every slot's answer.
  // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
  int32_t answer(At<interfaces::IClassFactory::LockServer.index> /*slot*/, int32_t /*lock*/) {
    return platform::kOk;
  }

 private:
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
