// Typed values: decoding words into each type, encoding values back, and values typed as text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <morvane/tags/values.h>

namespace Morvane::tags {
namespace {

using enum ValueType;

struct Decoded {
  ValueType type;
  std::vector<uint64_t> elements;
  Value value;
};

TEST(Values, DecodingEachTypeLowWordFirst) {
  const std::vector<Decoded> cases{
      {Raw, {0x123456789}, uint64_t{0x123456789}},  // the element as the server gives it
      {Bit, {1}, uint64_t{1}},
      {S16, {0x8000}, int64_t{-32768}},
      {S16, {0x1FFFF}, int64_t{-1}},  // only the low 16 bits of an element count
      {U16, {0xFFFF}, uint64_t{65535}},
      {S32, {0x0000, 0x8000}, int64_t{INT32_MIN}},
      {S32, {0xFFFE, 0xFFFF}, int64_t{-2}},
      {U32, {0x5678, 0x1234}, uint64_t{0x12345678}},
      {F32, {0x0000, 0x3FC0}, 1.5},
      {F32, {0x0000, 0xC020}, -2.5},
      {F64, {0x0000, 0x0000, 0x0000, 0x3FF8}, 1.5},
      {F64, {0x5555, 0x5555, 0x5555, 0x3FD5}, 1.0 / 3.0},
      {Text, {0x4241, 0x0043, 0x4545}, std::string("ABC")},  // ends at the first NUL
      {Text, {0x4241, 0x4443}, std::string("ABCD")},         // no NUL: every byte
  };
  for (const Decoded& c : cases) {
    SCOPED_TRACE(std::string(valueTypeName(c.type)) + " " + std::to_string(c.elements[0]));
    EXPECT_EQ(decodeValue(c.type, c.elements), c.value);
    if (c.type != Text) {
      // Encoding gives the words back (raw keeps every bit; words keep their low 16).
      std::vector<uint64_t> words = c.elements;
      if (c.type != Raw)
        for (uint64_t& w : words) w &= 0xFFFF;
      EXPECT_EQ(encodeValue(c.type, c.value), words);
    }
  }
}

TEST(Values, NanAndInfinitiesKeepTheirBits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(std::isnan(std::get<double>(decodeValue(F32, std::vector<uint64_t>{0, 0x7FC0}))));
  EXPECT_EQ(decodeValue(F32, std::vector<uint64_t>{0, 0x7F80}), Value{inf});
  EXPECT_EQ(decodeValue(F32, std::vector<uint64_t>{0, 0xFF80}), Value{-inf});
  EXPECT_EQ(decodeValue(F64, std::vector<uint64_t>{0, 0, 0, 0xFFF0}), Value{-inf});
  EXPECT_EQ(encodeValue(F32, inf), (std::vector<uint64_t>{0, 0x7F80}));
  EXPECT_EQ(encodeValue(F64, -inf), (std::vector<uint64_t>{0, 0, 0, 0xFFF0}));
  EXPECT_EQ(encodeValue(F32, nan)[1] & 0x7F80U, 0x7F80U);
  EXPECT_TRUE(std::isnan(std::get<double>(parseValue(F64, "nan"))));
  EXPECT_EQ(parseValue(F32, "-inf"), Value{-inf});
}

TEST(Values, TextBytesInDeviceOrderAndOddCounts) {
  // Three bytes take two words, the high byte of the second a NUL; a read of 3 bytes stops there.
  EXPECT_EQ(encodeText("ABC", 3), (std::vector<uint64_t>{0x4241, 0x0043}));
  EXPECT_EQ(decodeText(std::vector<uint64_t>{0x4241, 0x4443}, 3), "ABC");
  // Shorter than the tag: NUL-padded to its bytes.
  EXPECT_EQ(encodeText("A", 6), (std::vector<uint64_t>{0x0041, 0, 0}));
  EXPECT_EQ(encodeText("", 2), (std::vector<uint64_t>{0}));
  // Without bytes: the text's own length.
  EXPECT_EQ(encodeText("ABC", 0), (std::vector<uint64_t>{0x4241, 0x0043}));
  // Bytes above 0x7F go unconverted (a code page's two-byte character, 932's 0x82 0xA0).
  EXPECT_EQ(encodeText("\x82\xA0", 2), (std::vector<uint64_t>{0xA082}));
  EXPECT_EQ(decodeText(std::vector<uint64_t>{0xA082}, 2), "\x82\xA0");
  // A NUL in the middle ends the read; fewer elements than bytes end it too.
  EXPECT_EQ(decodeText(std::vector<uint64_t>{0x0041, 0x4242}, 4), "A");
  EXPECT_EQ(decodeText(std::vector<uint64_t>{0x4241}, 10), "AB");
  try {
    encodeText("ABCDEFG", 6);
    ADD_FAILURE() << "accepted";
  } catch (const ValueError& error) {
    EXPECT_EQ(error.kind(), ValueError::Kind::TooLong);
    EXPECT_STREQ(error.what(), "a text of 7 bytes is longer than the 6 bytes of its tag");
  }
}

struct Typed {
  ValueType type;
  std::string text;
  Value value;
};

TEST(Values, TypedValuesAtTheEdgesOfTheirRanges) {
  const std::vector<Typed> cases{
      {S16, "-32768", int64_t{-32768}},
      {S16, "32767", int64_t{32767}},
      {S16, "-0x8000", int64_t{-32768}},
      {U16, "0xFFFF", uint64_t{65535}},
      {U16, "0", uint64_t{0}},
      {S32, "-2147483648", int64_t{INT32_MIN}},
      {U32, "4294967295", uint64_t{UINT32_MAX}},
      {Bit, "1", uint64_t{1}},
      {Raw, "18446744073709551615", uint64_t{UINT64_MAX}},
      {F32, "3.4028235e38", static_cast<double>(std::numeric_limits<float>::max())},
      {F32, "-3.40282356e38", -static_cast<double>(std::numeric_limits<float>::max())},
      {F32, "0.1", static_cast<double>(0.1F)},  // rounded to the type
      {F64, "0.1", 0.1},
      {Text, "any text", std::string("any text")},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseValue(c.type, c.text), c.value);
  }
}

struct Refused {
  ValueType type;
  std::string text;
  ValueError::Kind kind;
  std::string message;
};

TEST(Values, OutOfRangeNamesTheRangeOfTheType) {
  using enum ValueError::Kind;
  const std::vector<Refused> cases{
      {S16, "32768", OutOfRange, "32768 is out of range for s16 (-32768 to 32767)"},
      {S16, "-32769", OutOfRange, "-32769 is out of range for s16 (-32768 to 32767)"},
      {U16, "65536", OutOfRange, "65536 is out of range for u16 (0 to 65535)"},
      {U16, "-1", OutOfRange, "-1 is out of range for u16 (0 to 65535)"},
      {S32, "2147483648", OutOfRange,
       "2147483648 is out of range for s32 (-2147483648 to 2147483647)"},
      {U32, "4294967296", OutOfRange, "4294967296 is out of range for u32 (0 to 4294967295)"},
      {Bit, "2", OutOfRange, "2 is out of range for bit (0 to 1)"},
      {Raw, "18446744073709551616", OutOfRange,
       "18446744073709551616 is out of range for raw (0 to 18446744073709551615)"},
      {F32, "3.4028236e38", OutOfRange,
       "3.4028236e38 is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)"},
      {F32, "3.5e38", OutOfRange,
       "3.5e38 is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)"},
      {F32, "-1e39", OutOfRange, "-1e39 is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)"},
      {F64, "1e400", OutOfRange,
       "1e400 is out of range for f64 (-1.7976931348623157e+308 to 1.7976931348623157e+308)"},
      {U16, "12x", NotANumber, "'12x' is not a number of type u16"},
      {S32, "--5", NotANumber, "'--5' is not a number of type s32"},
      {S32, "+5", NotANumber, "'+5' is not a number of type s32"},
      {U16, "0x", NotANumber, "'0x' is not a number of type u16"},
      {U16, "", NotANumber, "'' is not a number of type u16"},
      {F32, "one", NotANumber, "'one' is not a number of type f32"},
      {F64, "1.5x", NotANumber, "'1.5x' is not a number of type f64"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseValue(c.type, c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ValueError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.text(), c.text);
    }
  }
}

TEST(Values, EncodingChecksRangeAndKind) {
  EXPECT_EQ(encodeValue(S16, int64_t{-1}), (std::vector<uint64_t>{0xFFFF}));
  EXPECT_EQ(encodeValue(S32, int64_t{-1}), (std::vector<uint64_t>{0xFFFF, 0xFFFF}));
  EXPECT_EQ(encodeValue(U16, 7.0), (std::vector<uint64_t>{7}));  // an integral double
  EXPECT_EQ(encodeValue(Raw, uint64_t{0xFFFFFFFF}, UINT32_MAX),
            (std::vector<uint64_t>{0xFFFFFFFF}));
  EXPECT_THROW(encodeValue(Raw, uint64_t{0x100000000}, UINT32_MAX), ValueError);
  EXPECT_THROW(encodeValue(U16, int64_t{-1}), ValueError);
  EXPECT_THROW(encodeValue(S16, int64_t{40000}), ValueError);
  EXPECT_THROW(encodeValue(U16, 1.5), ValueError);
  EXPECT_THROW(encodeValue(U16, std::string("1")), ValueError);
  EXPECT_THROW(encodeValue(F32, 1e39), ValueError);
  EXPECT_THROW(decodeValue(U32, std::vector<uint64_t>{1}), std::invalid_argument);
  EXPECT_THROW(decodeValue(F64, std::vector<uint64_t>{1, 2, 3}), std::invalid_argument);
}

TEST(Values, TheTypeTable) {
  EXPECT_EQ(valueTypeList(), "raw, bit, s16, u16, s32, u32, f32, f64, text[N]");
  EXPECT_EQ(findValueType("f64"), F64);
  EXPECT_EQ(findValueType("7"), std::nullopt);
  EXPECT_EQ(wordsPerValue(F64), 4U);
  EXPECT_EQ(wordsPerValue(S32), 2U);
  EXPECT_EQ(wordsPerValue(Text), 0U);
}

}  // namespace
}  // namespace Morvane::tags
