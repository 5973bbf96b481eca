// The class object and its registration.
#include "kit/class_factory.h"

#include <utility>

namespace Morvane::kit {

ClassFactory::ClassFactory(Create create) : create_(std::move(create)) {}

int32_t ClassFactory::answer(At<interfaces::IClassFactory::CreateInstance.index> /*slot*/,
                             void* outer, const interfaces::Guid* iid, void** object) {
  if (object == nullptr || iid == nullptr) return platform::kPointer;
  *object = nullptr;
  if (outer != nullptr) return platform::kNoAggregation;
  return create_(*iid, object);
}

ClassRegistration::ClassRegistration(const interfaces::Guid& classId, ClassFactory& factory)
    : result_(platform::registerClassObject(classId, factory.pointer(), cookie_)) {}

ClassRegistration::~ClassRegistration() {
  if (result_ == platform::kOk) platform::revokeClassObject(cookie_);
}

}  // namespace Morvane::kit
