// The catalogue of both classes.
#include "com/system.h"

#include <morvane/sim/catalogue.h>

namespace Morvane::sim::com {

template <class Catalogue>
System<Catalogue>::System(std::shared_ptr<Plant> plant) : plant_(std::move(plant)) {
  for (const CpuType& type : cpuTypeCatalogue()) {
    names_.push_back(fieldText<typename Catalogue::Kind>(type.name, type.name.size() + 1));
  }
}

template <class Catalogue>
int32_t System<Catalogue>::answer(At<Catalogue::Size.index> /*slot*/, int32_t* size) {
  const FaultDecision decision = plant_->beforeCall(Operation::CatalogueSize);
  if (decision.result != result::ok) return decision.result;
  if (size == nullptr) return result::invalidArgument;
  *size = static_cast<int32_t>(names_.size());
  return result::ok;
}

template <class Catalogue>
int32_t System<Catalogue>::answer(At<Catalogue::Entry.index> /*slot*/, int32_t index, int32_t* code,
                                  const Unit** name) {
  const FaultDecision decision = plant_->beforeCall(Operation::CatalogueEntry);
  if (decision.result != result::ok) return decision.result;
  if (code == nullptr || name == nullptr) return result::invalidArgument;
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) {
    return result::indexOutOfRange;
  }
  const auto at = static_cast<std::size_t>(index);
  *code = cpuTypeCatalogue()[at].code;
  *name = names_[at].c_str();
  return result::ok;
}

template class System<AnsiCatalogue>;
template class System<UnicodeCatalogue>;

}  // namespace Morvane::sim::com
