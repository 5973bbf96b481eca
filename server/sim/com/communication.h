// ESCommunication and ESCommunicationW: a connection to one CPU of the plant (Open, Close) and
// the Ethernet CPU search. The working objects attached to one share its connection.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <morvane/sim/plant.h>

#include "com/object.h"
#include "com/texts.h"

namespace Morvane::sim::com {

template <class Interface, class Kind>
class Communication : public Object<Interface, Communication<Interface, Kind>> {
 public:
  explicit Communication(std::shared_ptr<Plant> plant);

  const std::shared_ptr<Connection>& connection() const { return connection_; }

  int32_t answer(At<Interface::Open.index> /*slot*/, const uint8_t* record);
  int32_t answer(At<Interface::Close.index> /*slot*/);
  int32_t answer(At<Interface::SearchCpuListOnEther.index> /*slot*/, int32_t timeOut,
                 int32_t* count);
  int32_t answer(At<Interface::GetCpuListOnEther.index> /*slot*/, int32_t count, uint8_t* records);

 private:
  std::shared_ptr<Plant> plant_;
  std::shared_ptr<Connection> connection_;
  std::mutex mutex_;
  // The labels and comments that the last Unicode CPU list points at; they live until the next
  // fetch or the object's end.
  std::vector<std::u16string> listTexts_;
};

using AnsiCommunication = Communication<ESCommunication, AnsiText>;
using UnicodeCommunication = Communication<ESCommunicationW, UnicodeText>;

}  // namespace Morvane::sim::com
