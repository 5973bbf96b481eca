// The thread set-up guard of applications, through the agent: the calls run on the agent's own
// threads, which it sets up for COM itself, so the application's thread needs nothing.
#include <morvane/com_apartment.h>

namespace Morvane {

ComApartment::ComApartment() : result_(0) {}

ComApartment::~ComApartment() = default;

}  // namespace Morvane
