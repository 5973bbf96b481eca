// Who answers the plant requests of this agent's clients (protocol/plant_requests.h): the named
// plant's service while it runs, else nobody, and the request is refused as NoPlant.
#pragma once

#include <string>

#include "protocol/message.h"
#include "protocol/operations.h"
#include "protocol/plant_requests.h"

namespace Morvane::agent {

class PlantRequests {
 public:
  PlantRequests() = default;
  PlantRequests(const PlantRequests&) = delete;
  PlantRequests& operator=(const PlantRequests&) = delete;
  virtual ~PlantRequests() = default;

  // The answer to one request; `path` is the file of a save or a load.
  virtual protocol::Writer answer(protocol::Control request, const std::string& path) = 0;
};

// Makes `requests` the answerer from now on (nullptr: none); it must outlive every client
// thread that may ask while it is set.
void answerPlantRequestsWith(PlantRequests* requests);

// The answer of the answerer set now, or NoPlant. ProtocolError for a request of the wrong shape.
protocol::Writer answerPlantRequest(protocol::Control request, protocol::Reader& in);

}  // namespace Morvane::agent
