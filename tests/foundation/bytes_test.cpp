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

TEST(ByteReader, ReadsLittleEndianFromTheFrontAndTakesNothingFromAReadPastTheEnd) {
  const std::vector<uint8_t> bytes = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x80, 0x01};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.u16(), 0x1234);
  EXPECT_EQ(reader.u32(), 0x80FFFFFFU);
  EXPECT_EQ(reader.remaining(), 1U);
  EXPECT_THROW(reader.u16(), ShortBuffer);
  EXPECT_THROW(reader.take(2), ShortBuffer);
  EXPECT_THROW(reader.skip(2), ShortBuffer);
  EXPECT_EQ(reader.remaining(), 1U);
  EXPECT_EQ(reader.u8(), 0x01);
  EXPECT_THROW(reader.u8(), ShortBuffer);
  EXPECT_TRUE(reader.take(0).bytes().empty());
  EXPECT_TRUE(reader.bytes().empty());
}

TEST(ByteReader, TakenBytesAreACursorOfTheirOwnAndCopiesLookAhead) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  ByteReader reader(bytes);
  ByteReader front = reader.take(3);
  EXPECT_EQ(reader.u8(), 4);
  EXPECT_EQ(front.u16(), 0x0201);
  EXPECT_THROW(front.u16(), ShortBuffer);  // the taken part ends where it was cut
  EXPECT_EQ(front.u8(), 3);
  ByteReader ahead = reader;
  EXPECT_EQ(ahead.u8(), 5);
  EXPECT_EQ(reader.remaining(), 1U);
}

TEST(ByteReader, BoundsCheckCannotOverflow) {
  const std::vector<uint8_t> bytes(8);
  ByteReader reader(bytes);
  constexpr auto huge = std::numeric_limits<std::size_t>::max();
  EXPECT_FALSE(reader.holds(huge));
  EXPECT_TRUE(reader.holds(8));
  EXPECT_THROW(reader.skip(huge), ShortBuffer);
  reader.skip(7);
  EXPECT_THROW(reader.take(huge), ShortBuffer);
  EXPECT_EQ(reader.remaining(), 1U);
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
  ByteReader reader(record);
  reader.skip(4);
  EXPECT_EQ(reader.address(), &target);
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
