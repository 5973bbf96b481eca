// ESSystem and ESSystemW: the catalogue of supported CPU types, index 0 first. The texts are
// the object's own and stay valid while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <morvane/sim/plant.h>

#include "com/object.h"
#include "com/texts.h"

namespace Morvane::sim::com {

// The two catalogue interfaces place their operations at different slots.
struct AnsiCatalogue {
  using Interface = ESSystem;
  using Kind = AnsiText;
  static constexpr auto Size = ESSystem::GetSupportCpuTypeSizeEX;
  static constexpr auto Entry = ESSystem::GetSupportCpuTypeEX;
};
struct UnicodeCatalogue {
  using Interface = ESSystemW;
  using Kind = UnicodeText;
  static constexpr auto Size = ESSystemW::GetSupportCpuTypeSize;
  static constexpr auto Entry = ESSystemW::GetSupportCpuType;
};

template <class Catalogue>
class System : public Object<typename Catalogue::Interface, System<Catalogue>> {
  using Unit = typename Catalogue::Kind::Unit;

 public:
  explicit System(std::shared_ptr<Plant> plant);

  int32_t answer(At<Catalogue::Size.index> /*slot*/, int32_t* size);
  // An index outside the catalogue writes nothing.
  int32_t answer(At<Catalogue::Entry.index> /*slot*/, int32_t index, int32_t* code,
                 const Unit** name);

 private:
  std::shared_ptr<Plant> plant_;
  std::vector<std::basic_string<Unit>> names_;
};

using AnsiSystem = System<AnsiCatalogue>;
using UnicodeSystem = System<UnicodeCatalogue>;

}  // namespace Morvane::sim::com
