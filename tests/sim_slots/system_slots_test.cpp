// ESSystem and ESSystemW through their slots: the catalogue's size and its entries at index 0,
// the last index and one past each end; an index outside it writes neither out-parameter.
#include "sim_slots/slot_client.h"

namespace Morvane::slots {
namespace {

struct AnsiSystem {
  using Interface = ESSystem;
  using Unit = char;
  static constexpr auto Size = ESSystem::GetSupportCpuTypeSizeEX;
  static constexpr auto Entry = ESSystem::GetSupportCpuTypeEX;
};
struct UnicodeSystem {
  using Interface = ESSystemW;
  using Unit = char16_t;
  static constexpr auto Size = ESSystemW::GetSupportCpuTypeSize;
  static constexpr auto Entry = ESSystemW::GetSupportCpuType;
};

template <class Kind>
class SystemSlots : public SlotTest {};

using Kinds = ::testing::Types<AnsiSystem, UnicodeSystem>;
TYPED_TEST_SUITE(SystemSlots, Kinds);

TYPED_TEST(SystemSlots, TheCatalogueHasEightEntriesAndAnIndexOutsideWritesNothing) {
  using Unit = typename TypeParam::Unit;
  Held<typename TypeParam::Interface> system;
  int32_t size = -1;
  EXPECT_EQ(system.call(TypeParam::Size, &size), 0);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(system.call(TypeParam::Size, nullptr), result::invalidArgument);

  const Unit kept[] = {'k', 0};
  struct Case {
    int32_t index;
    int32_t expected;
    int32_t code;
    std::string name;
  };
  const Case cases[] = {{0, 0, 4097, "R16SIMCPU"},
                        {7, 0, 164, "L26CPU-PBT"},
                        {8, result::indexOutOfRange, -3, "k"},
                        {-1, result::indexOutOfRange, -3, "k"}};
  for (const auto& c : cases) {
    int32_t code = -3;
    const Unit* name = kept;
    EXPECT_EQ(system.call(TypeParam::Entry, c.index, &code, &name), c.expected) << c.index;
    EXPECT_EQ(code, c.code) << c.index;
    EXPECT_EQ(std::basic_string<Unit>(name), std::basic_string<Unit>(c.name.begin(), c.name.end()))
        << c.index;
  }
  int32_t code = -3;
  const Unit* name = kept;
  EXPECT_EQ(system.call(TypeParam::Entry, 0, nullptr, &name), result::invalidArgument);
  EXPECT_EQ(system.call(TypeParam::Entry, 0, &code, nullptr), result::invalidArgument);
  EXPECT_EQ(code, -3);
  EXPECT_EQ(name, kept);
}

}  // namespace
}  // namespace Morvane::slots
