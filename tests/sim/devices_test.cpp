// Device names as the library passes them: what the parser reads, what it refuses, and the
// names it writes back.
#include <gtest/gtest.h>
#include <morvane/sim/devices.h>
#include <morvane/sim/result_codes.h>

namespace Morvane::sim {
namespace {

// Digits after X, W and B are read as hexadecimal, so b10 is point 16, while D100 and M8191 are
// decimal. Small letters pass both in the device code and in the digits, and leading zeros do not
// count: R007 is 7.
TEST(DeviceNames, ParseAsTheirRadixSays) {
  struct Case {
    const char* name;
    DeviceCode code;
    uint32_t start;
  };
  for (const Case& c : {Case{"D100", DeviceCode::D, 100}, Case{"X1F", DeviceCode::X, 0x1F},
                        Case{"ZR0", DeviceCode::ZR, 0}, Case{"SM400", DeviceCode::SM, 400},
                        Case{"SD12", DeviceCode::SD, 12}, Case{"W1a", DeviceCode::W, 0x1A},
                        Case{"b10", DeviceCode::B, 0x10}, Case{"Y0", DeviceCode::Y, 0},
                        Case{"M8191", DeviceCode::M, 8191}, Case{"R007", DeviceCode::R, 7},
                        Case{"F2", DeviceCode::F, 2}, Case{"L5", DeviceCode::L, 5}}) {
    const ParsedDevice parsed = parseDeviceName(c.name);
    EXPECT_EQ(parsed.result, 0) << c.name;
    EXPECT_EQ(parsed.address, (DeviceAddress{c.code, c.start})) << c.name;
  }
}

TEST(DeviceNames, RefuseWhatNamesNoDevice) {
  struct Case {
    const char* name;
    int32_t result;
  };
  // D1A and ZRF fail because a decimal device takes no hexadecimal digit. Blanks are not trimmed
  // and a sign is not read. The last two names are well formed but hold 2 to the power of 32, one
  // more than a 32-bit start can, so they get outOfRange instead of unknownDevice.
  for (const Case& c :
       {Case{"", result::unknownDevice}, Case{"D", result::unknownDevice},
        Case{"SM", result::unknownDevice}, Case{"Q10", result::unknownDevice},
        Case{"D1A", result::unknownDevice}, Case{"M0x", result::unknownDevice},
        Case{" D0", result::unknownDevice}, Case{"D0 ", result::unknownDevice},
        Case{"D-1", result::unknownDevice}, Case{"ZRF", result::unknownDevice},
        Case{"D4294967296", result::outOfRange}, Case{"X100000000", result::outOfRange}}) {
    EXPECT_EQ(parseDeviceName(c.name).result, c.result) << '"' << c.name << '"';
  }
}

TEST(DeviceNames, FormatReadsBackAsTheSameAddress) {
  for (const DeviceInfo& info : deviceTable()) {
    // 10 and 0x1F look different in decimal and hexadecimal, so a formatter and parser that
    // disagree on a device's radix give another address. 4294967295 is the largest start; names
    // are not checked against any CPU's memory here.
    for (const uint32_t start : {0U, 10U, 0x1FU, 4294967295U}) {
      const std::string name = formatDeviceName({info.code, start});
      EXPECT_EQ(parseDeviceName(name).address, (DeviceAddress{info.code, start})) << name;
    }
  }
  // The round trip would also pass if both directions shared a mistake, so two spellings are fixed
  // literally.
  EXPECT_EQ(formatDeviceName({DeviceCode::X, 0x1F}), "X1F");
  EXPECT_EQ(formatDeviceName({DeviceCode::D, 100}), "D100");
}

TEST(ResultCodes, AreDistinctNonZeroAndDescribed) {
  const int32_t codes[] = {
      result::notOpen,           result::notAttached,         result::noCpuAtHost,
      result::alreadyOpen,       result::unsupportedProtocol, result::cpuTypeMismatch,
      result::unknownDevice,     result::outOfRange,          result::notABitDevice,
      result::connectionDropped, result::invalidArgument,     result::notReady,
      result::noAnswer,          result::noRequest,           result::noUnitAtAddress,
      result::indexOutOfRange};
  for (const int32_t code : codes) {
    // Zero means success, so no failure may use it. The array is kept by hand: a code added to the
    // library is checked only once it is listed above.
    EXPECT_GT(code, 0);
    EXPECT_FALSE(describeResult(code).empty()) << code;
    EXPECT_EQ(std::count(std::begin(codes), std::end(codes), code), 1) << code;
  }
  EXPECT_TRUE(describeResult(0).empty());
  EXPECT_TRUE(describeResult(-1).empty());
}

}  // namespace
}  // namespace Morvane::sim
