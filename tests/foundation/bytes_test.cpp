// Little-endian reads bounded by their buffer, and the writers of library records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <morvane/records.h>

#include "foundation/bytes.h"

namespace Morvane::foundation {
namespace {

TEST(ByteReader, ReadsLittleEndianInsideTheBufferAndReportsEveryReadPastIt) {
  const std::vector<uint8_t> bytes = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x80};
  const ByteReader reader(bytes);
  EXPECT_EQ(reader.u16(0), 0x1234);
  EXPECT_EQ(reader.u32(2), 0x80FFFFFFU);
  EXPECT_EQ(reader.u8(5), 0x80);
  EXPECT_THROW(reader.u16(5), ShortBuffer);
  EXPECT_THROW(reader.u32(3), ShortBuffer);
  EXPECT_THROW(reader.span(6, 1), ShortBuffer);
  EXPECT_TRUE(reader.span(6, 0).empty());
  EXPECT_TRUE(reader.rest(6).empty());
  EXPECT_TRUE(reader.rest(100).empty());
  EXPECT_EQ(reader.rest(4).size(), 2U);
}

TEST(ByteReader, BoundsCheckCannotOverflow) {
  const std::vector<uint8_t> bytes(8);
  const ByteReader reader(bytes);
  constexpr auto huge = std::numeric_limits<std::size_t>::max();
  EXPECT_FALSE(reader.holds(huge, 2));
  EXPECT_FALSE(reader.holds(2, huge));
  EXPECT_FALSE(reader.holds(huge, huge));
  EXPECT_TRUE(reader.holds(8, 0));
  EXPECT_THROW(reader.u16(huge), ShortBuffer);
}

TEST(RecordWriters, WriteLittleEndianAndRefuseToPassTheRecord) {
  std::vector<uint8_t> record(8, 0xAA);
  putU16(record, 0, 0x1234);
  putI32(record, 2, -2);
  EXPECT_EQ(record, (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA}));
  EXPECT_THROW(putU32(record, 5, 1), std::out_of_range);
  EXPECT_THROW(putU16(record, std::numeric_limits<std::size_t>::max(), 1), std::out_of_range);
  int target = 0;
  putAddress(record, 4, &target);
  EXPECT_EQ(addressAt(ByteReader(record), 4), &target);
}

TEST(Util, ReadsUnsignedLittleEndianAtAByteOffset) {
  const uint8_t bytes[] = {0x00, 0x34, 0x12, 0x01, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Util::getUShort(bytes, 1), 0x1234);
  EXPECT_EQ(Util::getUnsigend(bytes, 3), 4097U);
  EXPECT_EQ(Util::getUnsigend(bytes, 7), 4294967295U);
  EXPECT_EQ(Util::getUShort(bytes + 1, 0), 0x1234);
}

}  // namespace
}  // namespace Morvane::foundation
