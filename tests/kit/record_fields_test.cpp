// The kit's record fields: little-endian integers and 32-bit addresses at an offset, a field at
// the record's very end taken, one a byte past it refused with nothing read or written.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "kit/record_fields.h"

namespace Morvane::kit {
namespace {

TEST(RecordFields, ReadAndWriteLittleEndianAtTheirOffsets) {
  std::array<uint8_t, 8> record{0x34, 0x12, 0x01, 0x10, 0x00, 0x80, 0xFF, 0xFF};
  EXPECT_EQ(u16At(record, 0), 0x1234);
  EXPECT_EQ(u16At(record, 1), 0x0112);
  EXPECT_EQ(u32At(record, 2), 0x80001001U);
  EXPECT_EQ(i32At(record, 4), static_cast<int32_t>(0xFFFF8000U));
  putU16(record, 6, 0xABCD);
  putU32(record, 0, 0x04030201);
  EXPECT_EQ(record, (std::array<uint8_t, 8>{1, 2, 3, 4, 0x00, 0x80, 0xCD, 0xAB}));
}

TEST(RecordFields, AFieldAtTheEndIsTakenAndOneByteFurtherIsRefused) {
  std::array<uint8_t, 6> record{1, 2, 3, 4, 5, 6};
  const auto before = record;
  EXPECT_EQ(u16At(record, 4), 0x0605);
  EXPECT_EQ(u32At(record, 2), 0x06050403U);
  EXPECT_THROW(u16At(record, 5), std::out_of_range);
  EXPECT_THROW(u32At(record, 3), std::out_of_range);
  EXPECT_THROW(u16At(record, 7), std::out_of_range);
  EXPECT_THROW(putU16(record, 5, 0), std::out_of_range);
  EXPECT_THROW(putU32(record, 3, 0), std::out_of_range);
  EXPECT_THROW(putAddress(record, 3, nullptr), std::out_of_range);
  EXPECT_THROW(addressAt<uint8_t>(record, 3), std::out_of_range);
  EXPECT_EQ(record, before);
}

TEST(RecordFields, AnAddressRoundTripsThroughItsFourBytes) {
  std::array<uint8_t, 12> record{};
  int32_t target = 0;
  putAddress(record, 8, &target);
  EXPECT_EQ(addressAt<int32_t>(record, 8), &target);
  EXPECT_EQ(addressAt<int32_t>(record, 4), nullptr);
}

}  // namespace
}  // namespace Morvane::kit
