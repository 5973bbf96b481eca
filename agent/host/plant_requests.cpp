// The process's answerer of plant requests.
#include "host/plant_requests.h"

#include <atomic>

namespace Morvane::agent {

namespace {
// Set by the plant's service for its life, read by client threads.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<PlantRequests*> answerer{nullptr};
}  // namespace

void answerPlantRequestsWith(PlantRequests* requests) { answerer = requests; }

protocol::Writer answerPlantRequest(protocol::Control request, protocol::Reader& in) {
  std::string path;
  if (protocol::plantRequestFields(request) == 3) path = std::string(in.utf8());
  in.finish();
  PlantRequests* requests = answerer.load();
  if (requests != nullptr) return requests->answer(request, path);
  return protocol::plantRefused(protocol::PlantFailure::NoPlant,
                                "this agent serves no named plant");
}

}  // namespace Morvane::agent
