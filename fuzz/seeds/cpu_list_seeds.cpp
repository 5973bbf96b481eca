// Seeds of the CPU list target, whose harness decodes the same bytes as records of both widths
// (107 and 94 bytes): one and several whole records, texts that fill their fields, Shift-JIS
// texts, and a partial record at the end.
#include <string>
#include <vector>

#include "seeds.h"

namespace Morvane::fuzzseeds {
namespace {

std::vector<uint8_t> ansiRecord(const std::string& name, const std::string& label,
                                const std::string& comment) {
  std::vector<uint8_t> bytes{192, 168, 3, 39, 255, 255, 255, 0, 0x08, 0x00, 0x70, 0x12, 0x34, 0x56};
  putField(bytes, name, 17);
  putField(bytes, label, 11);
  putField(bytes, comment, 65);
  return bytes;
}

std::vector<uint8_t> unicodeRecord(const std::u16string& name) {
  std::vector<uint8_t> bytes{10, 0, 0, 1, 255, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  for (std::size_t i = 0; i < 35; ++i) putU16(bytes, i < name.size() ? name[i] : u'\0');
  putField(bytes, "", 10);  // label and comment addresses: none
  return bytes;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> bytes;
  for (const auto& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

}  // namespace

void writeSeeds(Seeds& seeds) {
  seeds.add("ansi-one", ansiRecord("R04ENCPU", "LINE1", "press shop"));
  seeds.add("ansi-full-fields",
            joined({ansiRecord(std::string(17, 'N'), std::string(11, 'L'), std::string(65, 'C')),
                    ansiRecord("", "", "")}));
  seeds.add("ansi-shift-jis", ansiRecord("\x83\x86\x83\x6a\x83\x62\x83\x67\x83\x86\x83\x6a\x83"
                                         "\x62\x83\x67\x83",
                                         "\x82\xa0\x82\xa2", "\x83"));
  auto partial = ansiRecord("R08CPU", "A", "B");
  partial.resize(partial.size() + 50, 'x');
  seeds.add("ansi-partial", partial);
  seeds.add("unicode-one", unicodeRecord(u"R04ENCPU"));
  seeds.add("unicode-full-name", joined({unicodeRecord(std::u16string(35, u'N')),
                                         unicodeRecord(u"\u30e6\u30cb\u30c3\u30c8\xd800")}));
  seeds.add("empty", std::vector<uint8_t>{});
}

}  // namespace Morvane::fuzzseeds
