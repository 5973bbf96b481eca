// Device values of every type: elements read as values, values typed into elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"
#include "values.h"

namespace Morvane::cli {
namespace {

struct Reading {
  ValueType type;
  std::vector<uint64_t> elements;
  std::vector<std::string> decimal;
  std::vector<std::string> hex;
};

TEST(Values, ElementsReadAsEachType) {
  const std::vector<Reading> cases{
      {ValueType::Raw, {0x12345, 7}, {"74565", "7"}, {"0x12345", "0x7"}},
      {ValueType::S16, {0xFFFF, 0x8000, 5}, {"-1", "-32768", "5"}, {"0xFFFF", "0x8000", "0x0005"}},
      // Only the low word of an element counts for word types.
      {ValueType::U16, {0x1FFFF}, {"65535"}, {"0xFFFF"}},
      {ValueType::S32, {0xFFFE, 0xFFFF}, {"-2"}, {"0xFFFFFFFE"}},
      {ValueType::U32, {0x5678, 0x1234}, {"305419896"}, {"0x12345678"}},
      {ValueType::F32, {0x0000, 0x3FC0}, {"1.5"}, {"0x3FC00000"}},
      {ValueType::F32, {0xCCCD, 0x3DCC}, {"0.1"}, {"0x3DCCCCCD"}},
      {ValueType::Text, {0x4241, 0x0043, 0x4545}, {"ABC"}, {"ABC"}},
  };
  for (const Reading& c : cases) {
    SCOPED_TRACE(typeName(c.type));
    const auto values = valuesFromElements(c.type, c.elements);
    ASSERT_EQ(values.size(), c.decimal.size());
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(formatValue(values[i], c.type, false), c.decimal[i]);
      EXPECT_EQ(formatValue(values[i], c.type, true), c.hex[i]);
    }
  }
}

TEST(Values, TypedValuesBecomeElementsThatReadBack) {
  struct Typed {
    ValueType type;
    std::vector<std::string> values;
    std::vector<uint64_t> elements;
    std::vector<std::string> readBack;  // in decimal
  };
  const std::vector<Typed> cases{
      {ValueType::Raw, {"4294967295", "0x10"}, {0xFFFFFFFF, 0x10}, {"4294967295", "16"}},
      {ValueType::S16,
       {"-1", "32767", "-32768"},
       {0xFFFF, 0x7FFF, 0x8000},
       {"-1", "32767", "-32768"}},
      {ValueType::U16, {"0xffff", "0"}, {0xFFFF, 0}, {"65535", "0"}},
      {ValueType::S32, {"-2147483648"}, {0x0000, 0x8000}, {"-2147483648"}},
      {ValueType::U32, {"0x12345678"}, {0x5678, 0x1234}, {"305419896"}},
      {ValueType::F32, {"-2.5"}, {0x0000, 0xC020}, {"-2.5"}},
      // The largest single, at the edge of f32's range.
      {ValueType::F32, {"3.4028235e38"}, {0xFFFF, 0x7F7F}, {"3.4028235e+38"}},
      {ValueType::Text, {"ABC"}, {0x4241, 0x0043}, {"ABC"}},
      {ValueType::Text, {"AB", "CD"}, {0x4241, 0x4320, 0x0044}, {"AB CD"}},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(typeName(c.type));
    const auto elements = elementsFromValues(c.type, c.values, UINT32_MAX);
    EXPECT_EQ(elements, c.elements);
    std::vector<std::string> back;
    for (const auto& value : valuesFromElements(c.type, elements))
      back.push_back(formatValue(value, c.type, false));
    EXPECT_EQ(back, c.readBack);
  }
}

TEST(Values, ValuesThatDoNotFitAreRefusedByName) {
  struct Bad {
    ValueType type;
    std::string value;
    std::string message;
  };
  const std::vector<Bad> cases{
      {ValueType::S16, "32768", "value '32768' is out of range (-32768 to 32767)"},
      {ValueType::S16, "-32769", "value '-32769' is out of range (-32768 to 32767)"},
      {ValueType::U16, "-1", "value '-1' is out of range (0 to 65535)"},
      {ValueType::Raw, "-1", "value '-1' is out of range (0 to 4294967295)"},
      {ValueType::U16, "65536", "value '65536' is out of range (0 to 65535)"},
      {ValueType::U32, "12x", "value is not a number: '12x'"},
      {ValueType::S32, "--5", "value is not a number: '--5'"},
      {ValueType::Raw, "0x100000000", "value '0x100000000' is out of range (0 to 4294967295)"},
      {ValueType::Raw, "99999999999999999999",
       "value '99999999999999999999' is out of range (0 to 4294967295)"},
      {ValueType::F32, "one", "not a number: 'one'"},
      {ValueType::F32, "", "not a number: ''"},
      {ValueType::F32, "1e39",
       "value '1e39' is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)"},
      {ValueType::F32, "3.5e38",
       "value '3.5e38' is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)"},
      {ValueType::F32, "-1e39",
       "value '-1e39' is out of range for f32 (-3.4028235e+38 to 3.4028235e+38)"},
      {ValueType::Raw, "0x", "value is not a number: '0x'"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.value);
    try {
      elementsFromValues(c.type, {c.value}, UINT32_MAX);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

TEST(Values, TwoWordTypesNeedAnEvenCount) {
  EXPECT_THROW(valuesFromElements(ValueType::F32, {1, 2, 3}), UsageError);
  EXPECT_EQ(valuesFromElements(ValueType::Text, {}).size(), 1U);  // the empty text
}

}  // namespace
}  // namespace Morvane::cli
