// Typed addresses: every form the parser reads, what it reads back as, and the faults it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <morvane/tags/address.h>

namespace Morvane::tags {
namespace {

struct Parsed {
  std::string text;
  std::string family;
  uint32_t number;
  ValueType type;
  uint32_t count;
  uint32_t extent;  // points of a bit device, words of a word device
  std::string canonical;
};

TEST(Address, EveryFormReadsAndReadsBack) {
  using enum ValueType;
  const std::vector<Parsed> cases{
      {"D100", "D", 100, U16, 1, 1, "D100"},
      {"d100:S16", "D", 100, S16, 1, 1, "D100:s16"},
      {"D100:u16", "D", 100, U16, 1, 1, "D100"},
      {"D100:s32", "D", 100, S32, 1, 2, "D100:s32"},
      {"D100:u32", "D", 100, U32, 1, 2, "D100:u32"},
      {"D100:f32", "D", 100, F32, 1, 2, "D100:f32"},
      {"D100:f64", "D", 100, F64, 1, 4, "D100:f64"},
      {"D0:text[5]", "D", 0, Text, 1, 3, "D0:text[5]"},
      {"D0:text[6]", "D", 0, Text, 1, 3, "D0:text[6]"},
      {"ZR0:u32[64]", "ZR", 0, U32, 64, 128, "ZR0:u32[64]"},
      {"D10:raw[10]", "D", 10, Raw, 10, 10, "D10:raw[10]"},
      {"M0", "M", 0, Bit, 1, 1, "M0"},
      {"M0:bit[16]", "M", 0, Bit, 16, 16, "M0:bit[16]"},
      {"M3:u16", "M", 3, U16, 1, 16, "M3:u16"},
      {"M0:raw[2]", "M", 0, Raw, 2, 32, "M0:raw[2]"},
      {"X1F", "X", 0x1F, Bit, 1, 1, "X1F"},
      {"xa", "X", 0xA, Bit, 1, 1, "XA"},  // a hexadecimal digit after a one-letter family
      {"W1ff:u16", "W", 0x1FF, U16, 1, 1, "W1FF"},
      {"B10", "B", 0x10, Bit, 1, 1, "B10"},
      {"SM400", "SM", 400, Bit, 1, 1, "SM400"},
      {"SD4095", "SD", 4095, U16, 1, 1, "SD4095"},
      {"D18431", "D", 18431, U16, 1, 1, "D18431"},          // the last word of D
      {"D18430:u32", "D", 18430, U32, 1, 2, "D18430:u32"},  // ends on the last word
      {"X1FFF", "X", 0x1FFF, Bit, 1, 1, "X1FFF"},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.text);
    const Address address = parseAddress(c.text);
    EXPECT_EQ(address.family->name, c.family);
    EXPECT_EQ(address.number, c.number);
    EXPECT_EQ(address.type, c.type);
    EXPECT_EQ(address.count, c.count);
    EXPECT_EQ(address.extent(), c.extent);
    EXPECT_EQ(address.text(), c.canonical);
    EXPECT_EQ(parseAddress(address.text()), address);
  }
}

TEST(Address, ABitOfAWord) {
  const Address address = parseAddress("D100.F");
  EXPECT_EQ(address.type, ValueType::Bit);
  ASSERT_TRUE(address.bit.has_value());
  EXPECT_EQ(*address.bit, 15);
  EXPECT_EQ(address.extent(), 1U);
  EXPECT_EQ(address.text(), "D100.F");
  EXPECT_EQ(*parseAddress("D100.0").bit, 0);
  EXPECT_EQ(*parseAddress("d100.a").bit, 10);
}

TEST(Address, TextBytesAndWordsFollowTheByteCount) {
  EXPECT_EQ(parseAddress("D0:text[1]").textBytes, 1U);
  EXPECT_EQ(parseAddress("D0:text[1]").extent(), 1U);
  EXPECT_EQ(parseAddress("D0:text[7]").extent(), 4U);
}

struct Refused {
  std::string text;
  std::size_t position;
  std::string expected;  // a part of what the error says was expected
};

TEST(Address, FaultsNameThePositionAndWhatWasExpected) {
  const std::vector<Refused> cases{
      {"", 1, "a device (X, Y, M, L, B, F, SM, D, W, R, ZR, SD)"},
      {"Q100", 1, "a device"},
      {"D", 2, "a decimal number after D"},
      {"DX", 2, "a decimal number after D"},
      {"XG", 2, "a hexadecimal number after X"},
      {"D1A", 3, "'.', ':' or the end"},
      {" D100", 1, "a device"},
      {"D100 ", 5, "'.', ':' or the end"},
      {"D100:", 6, "a type (raw, bit, s16, u16, s32, u32, f32, f64, text[N])"},
      {"D100:x16", 6, "a type"},
      {"D100:3", 6, "a type"},  // a type's number is no type name
      {"D100:u32[", 10, "a count"},
      {"D100:u32[0]", 10, "a count of at least 1"},
      {"D100:u32[2", 11, "']'"},
      {"D100:u32[2]x", 12, "the end of the address"},
      {"D100:u32[-1]", 10, "a count"},
      {"D0:text", 8, "'[' and the text's bytes"},
      {"D0:text[0]", 9, "a text of at least 1 byte"},
      {"D100:bit", 6, "a word type: D is a word device, whose bits are written D100.F"},
      {"M0.1", 3, "M is a bit device"},
      {"D100.G", 6, "a bit number 0 to F"},
      {"D100.10", 7, "the end after the bit of a word"},
      {"D100.", 6, "a bit number 0 to F"},
      {"D99999999999", 2, "a decimal number after D of at most 4294967295"},
      // Past the device's end: D has 18432 words, X 8192 points.
      {"D18432", 1, "an address within D (D0 to D18431)"},
      {"D18431:u32", 11, "an address within D (D0 to D18431)"},
      {"ZR65535:u32[1]", 12, "within ZR"},
      {"ZR0:u32[32769]", 8, "within ZR"},
      {"X2000", 1, "an address within X (X0 to X1FFF)"},
      {"X1FFF:u16", 10, "within X"},
      {"M0:bit[16385]", 7, "within M"},
      {"D0:text[36865]", 8, "within D"},
      {"D0:u32[4294967295]", 7, "within D"},  // a count whose words do not fit 32 bits
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseAddress(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const AddressError& error) {
      EXPECT_EQ(error.position(), c.position);
      EXPECT_NE(error.expected().find(c.expected), std::string::npos) << error.expected();
      EXPECT_NE(std::string(error.what()).find("at character " + std::to_string(c.position)),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(Address, TheDeviceTableNamesEachFamilyInItsRadix) {
  EXPECT_EQ(deviceName(*findDeviceFamily("x"), 31), "X1F");
  EXPECT_EQ(deviceName(*findDeviceFamily("D"), 100), "D100");
  EXPECT_EQ(deviceName(*findDeviceFamily("W"), 0), "W0");
  EXPECT_EQ(findDeviceFamily("S"), nullptr);
  EXPECT_EQ(findDeviceFamily("ZR")->kind, DeviceKind::Word);
  EXPECT_EQ(findDeviceFamily("B")->radix, 16U);
  EXPECT_EQ(deviceFamilies().size(), 12U);
}

}  // namespace
}  // namespace Morvane::tags
