// The thread set-up guard of applications, over the platform's COM runtime.
#include <morvane/com_apartment.h>

#include "platform/com_runtime.h"

namespace Morvane {

ComApartment::ComApartment()
    : result_(platform::initializeThread(platform::Apartment::multithreaded)) {}

ComApartment::~ComApartment() {
  if (result_ >= 0) platform::uninitializeThread();
}

}  // namespace Morvane
