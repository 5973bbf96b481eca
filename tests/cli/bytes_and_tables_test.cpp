// Hex requests, hex dumps, aligned tables and UTF-16 text as the tool shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.h"
#include "hex.h"
#include "table.h"
#include "text.h"

namespace Morvane::cli {
namespace {

TEST(Hex, RequestsInTheFormsUsersType) {
  const std::vector<uint8_t> expected{0x19, 0x06, 0x00, 0x00, 0xAB};
  for (const char* text :
       {"190600 00ab", "19 06 00 00 AB", "19:06:00:00:ab", "19-06-00-00-Ab", "\t1906 0000AB "})
    EXPECT_EQ(parseHexBytes(text), expected) << text;
}

TEST(Hex, BadRequestsNameTheirCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"19 0G", "bad hex request at character 5 of '19 0G': not a hexadecimal digit"},
      {"190", "bad hex request at character 3 of '190': a byte needs two digits"},
      {"1 9", "bad hex request at character 1 of '1 9': a byte needs two digits"},
      {"0x19", "bad hex request at character 2 of '0x19': not a hexadecimal digit"},
      {" : ", "the hex request holds no bytes"},
  };
  for (const auto& [text, message] : cases) {
    try {
      parseHexBytes(text);
      ADD_FAILURE() << text << " accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

TEST(Hex, DumpShowsOffsetsBytesAndPrintableCharacters) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 18; ++i) bytes.push_back(static_cast<uint8_t>(0x3E + i));
  bytes[1] = 0x00;
  EXPECT_EQ(hexDump(bytes),
            "0000  3E 00 40 41 42 43 44 45  46 47 48 49 4A 4B 4C 4D  |>.@ABCDEFGHIJKLM|\n"
            "0010  4E 4F                                             |NO|\n");
  EXPECT_EQ(hexDump({}), "");
  EXPECT_EQ(hexString({0x0A, 0xFF}), "0AFF");
}

TEST(Table, ColumnsAlignOnTheWidestCellCountingCharacters) {
  Table table({{"slot", Table::Align::Right}, {"model"}, {"comment"}});
  table.add({"1", "R04CPU", "Linie 3 \xC3\xBC"});
  table.add({"12", "RJ71GF11-T2"});
  EXPECT_EQ(table.render(),
            "slot  model        comment\n"
            "   1  R04CPU       Linie 3 \xC3\xBC\n"
            "  12  RJ71GF11-T2\n");
}

TEST(Text, Utf16AndUtf8BothWays) {
  const std::u16string text = u"D100 \u00FC\u20AC\U0001F600";
  EXPECT_EQ(utf8(text), "D100 \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16(utf8(text)), text);
  EXPECT_EQ(utf8(std::u16string{u'A', char16_t{0xD800}}), "A\xEF\xBF\xBD");
  for (const char* bad : {"\xC3", "\xFF", "\xC0\x80", "\xED\xA0\x80"})
    EXPECT_THROW(utf16(bad), UsageError) << bad;
}

}  // namespace
}  // namespace Morvane::cli
