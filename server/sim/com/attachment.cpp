// The reference that an attached object holds on its communication object.
#include "com/working_object.h"

#include "kit/call.h"

namespace Morvane::sim::com {

void Attachment::attach(void* communication, std::shared_ptr<Connection> connection) {
  kit::call(communication, interfaces::unknown::AddRef);
  detach();
  communication_ = communication;
  connection_ = std::move(connection);
}

bool Attachment::detach() {
  if (communication_ == nullptr) return false;
  connection_.reset();
  kit::call(std::exchange(communication_, nullptr), interfaces::unknown::Release);
  return true;
}

}  // namespace Morvane::sim::com
