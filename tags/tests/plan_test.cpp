// Scan plans: the calls for sets of tags under the packing rules, and where each tag's value
// lies; a plan run against device memory gives every tag the value that memory holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <morvane/tags/plan.h>

namespace Morvane::tags {
namespace {

std::vector<Address> parsed(const std::vector<std::string>& texts) {
  std::vector<Address> addresses;
  addresses.reserve(texts.size());
  for (const std::string& text : texts) addresses.push_back(parseAddress(text));
  return addresses;
}

PlanRules rules(uint32_t maxGap, uint32_t maxBlock, bool random = false,
                uint32_t maxRandomEntries = 192) {
  return {maxGap, maxBlock, random, maxRandomEntries};
}

struct Case {
  std::string name;
  std::vector<std::string> tags;
  PlanRules rules;
  std::string calls;  // Plan::text()
};

TEST(Plan, CallsForEachRule) {
  const std::vector<Case> cases{
      {"adjacent runs", {"D0", "D1:u32", "D3"}, rules(4, 960), "block D0 x4\n"},
      {"overlapping tags", {"D0:u32[4]", "D2", "D5:s16"}, rules(0, 960), "block D0 x8\n"},
      {"a gap at the limit", {"D0", "D5"}, rules(4, 960), "block D0 x6\n"},
      {"a gap one over", {"D0", "D6"}, rules(4, 960), "block D0 x1\nblock D6 x1\n"},
      {"no gap allowed", {"D0", "D2"}, rules(0, 960), "block D0 x1\nblock D2 x1\n"},
      {"a block at its limit", {"D0:u16[10]"}, rules(4, 10), "block D0 x10\n"},
      {"one word past the limit", {"D0:u16[11]"}, rules(4, 10), "block D0 x10\nblock D10 x1\n"},
      {"a merge up to the limit", {"D0", "D9"}, rules(16, 10), "block D0 x10\n"},
      {"a merge past the limit", {"D0", "D10"}, rules(16, 10), "block D0 x1\nblock D10 x1\n"},
      {"a run split where the block ends",
       {"D0", "D8:u32[2]"},
       rules(16, 10),
       "block D0 x10\nblock D10 x2\n"},
      {"points of one 16-point word", {"M0", "M15"}, rules(0, 960), "block M0 x1 (bits)\n"},
      {"points of two", {"M15", "M16"}, rules(0, 960), "block M0 x2 (bits)\n"},
      {"a word type off the 16-point grid", {"M3:u16"}, rules(0, 960), "block M0 x2 (bits)\n"},
      {"hexadecimal family", {"X1F", "X20"}, rules(0, 960), "block X10 x2 (bits)\n"},
      {"hexadecimal gap over",
       {"X0", "X30"},
       rules(1, 960),
       "block X0 x1 (bits)\nblock X30 x1 (bits)\n"},
      {"mixed widths", {"D0:f64", "D4:u32", "D6", "D7:text[3]"}, rules(0, 960), "block D0 x9\n"},
      {"devices apart, in the table's order",
       {"ZR5", "D5", "M5"},
       rules(0, 960),
       "block M0 x1 (bits)\nblock D5 x1\nblock ZR5 x1\n"},
      {"random read of the four kinds",
       {"D0", "ZR100:u32", "M5", "X10:u16[4]"},
       rules(0, 960, true),
       "random M5:bit D0:word ZR100:dword X10:qword\n"},
      {"two points in one word: a word entry",
       {"M0", "M1", "D9"},
       rules(0, 960, true),
       "random M0:word D9:word\n"},
      {"a lone small block stays a block", {"D0"}, rules(0, 960, true), "block D0 x1\n"},
      {"three words read as a quad word",
       {"D0:u16[3]", "D100:u16[3]"},
       rules(0, 960, true),
       "random D0:qword D100:qword\n"},
      {"a run gathered when that makes fewer calls",
       {"D0:u16[8]", "D500", "ZR7:f32"},
       rules(4, 960, true),
       "random D500:word ZR7:dword D0:qword D4:qword\n"},
      {"a run kept as a block when its entries cost more calls",
       {"D0:u16[100]", "D500", "ZR7:f32"},
       rules(4, 960, true, 4),
       "block D0 x100\nrandom D500:word ZR7:dword\n"},
      {"random reads at their entry limit",
       {"D0", "D10", "D20"},
       rules(0, 960, true, 2),
       "block D20 x1\nrandom D0:word D10:word\n"},
      {"a quad word past its block places only the block's words",
       {"M0:u16[3]", "M48:u16"},
       rules(0, 3, true),
       "random M48:word M0:qword\n"},
      {"the largest block of all",
       {"D0:u16[3]", "D18431"},
       rules(UINT32_MAX, UINT32_MAX),
       "block D0 x18432\n"},
      {"one entry a read saves nothing",
       {"D0", "D10"},
       rules(0, 960, true, 1),
       "block D0 x1\nblock D10 x1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto addresses = parsed(c.tags);
    EXPECT_EQ(Plan(addresses, c.rules).text(), c.calls);
  }
}

TEST(Plan, PlacementsSayWhereEachValueLies) {
  const auto addresses = parsed({"D10", "D12:u32", "M17", "M3:u16", "D4.F"});
  const Plan plan(addresses, rules(8, 960));
  ASSERT_EQ(plan.text(), "block M0 x2 (bits)\nblock D4 x10\n");
  const auto& at = plan.placements();
  EXPECT_EQ(at[0].pieces, (std::vector<Piece>{{1, 6, 1}}));
  EXPECT_EQ(at[1].pieces, (std::vector<Piece>{{1, 8, 2}}));
  EXPECT_EQ(at[2].pieces, (std::vector<Piece>{{0, 1, 1}}));
  EXPECT_EQ(at[2].shift, 1U);
  EXPECT_EQ(at[3].pieces, (std::vector<Piece>{{0, 0, 2}}));
  EXPECT_EQ(at[3].shift, 3U);
  EXPECT_EQ(at[4].pieces, (std::vector<Piece>{{1, 0, 1}}));
  EXPECT_EQ(at[4].shift, 15U);
  // A point read as a bit entry has its value in bit 0.
  const auto alone = parsed({"M17", "D0"});
  const Plan random(alone, rules(0, 960, true));
  EXPECT_EQ(random.placements()[0].pieces, (std::vector<Piece>{{0, 0, 1}}));
  EXPECT_EQ(random.placements()[0].shift, 0U);
  EXPECT_EQ(random.placements()[1].pieces, (std::vector<Piece>{{0, 1, 1}}));
  // A tag split over two blocks has a piece in each, in order.
  const auto split = parsed({"D8:f64"});
  const Plan halves(split, rules(0, 2));
  ASSERT_EQ(halves.text(), "block D8 x2\nblock D10 x2\n");
  EXPECT_EQ(halves.placements()[0].pieces, (std::vector<Piece>{{0, 0, 2}, {1, 0, 2}}));
}

// Device memory of a few families, and the rows the calls of a plan would read from it.
class Memory {
 public:
  uint16_t& word(const DeviceFamily* family, uint32_t index) { return words_[family][index]; }
  uint16_t at(const DeviceFamily* family, uint32_t index) const {
    auto device = words_.find(family);
    if (device == words_.end()) return 0;
    auto found = device->second.find(index);
    return found == device->second.end() ? 0 : found->second;
  }
  uint16_t point(const DeviceFamily* family, uint32_t point) const {
    return static_cast<uint16_t>((static_cast<unsigned>(at(family, point / 16)) >> (point % 16)) &
                                 1U);
  }
  // 16 points from any point, as the bit form of the block read lays them.
  uint16_t pointsFrom(const DeviceFamily* family, uint32_t first) const {
    uint16_t value = 0;
    for (uint32_t i = 0; i < 16; ++i) value |= static_cast<uint16_t>(point(family, first + i) << i);
    return value;
  }
  std::vector<std::vector<uint64_t>> rows(const Plan& plan) const {
    std::vector<std::vector<uint64_t>> rows;
    for (const PlannedCall& call : plan.calls()) {
      std::vector<uint64_t> row;
      if (call.kind == PlannedCall::Kind::Block) {
        for (uint32_t i = 0; i < call.words; ++i) row.push_back(unit(call.family, call.start, i));
      } else {
        for (const RandomEntry& entry : call.entries) appendEntry(entry, row);
      }
      rows.push_back(row);
    }
    return rows;
  }

 private:
  void appendEntry(const RandomEntry& entry, std::vector<uint64_t>& row) const {
    if (entry.kind == RandomKind::Bit) {
      row.push_back(point(entry.family, entry.number));
      return;
    }
    const uint32_t words = entry.kind == RandomKind::Word         ? 1
                           : entry.kind == RandomKind::DoubleWord ? 2
                                                                  : 4;
    for (uint32_t i = 0; i < words; ++i) row.push_back(unit(entry.family, entry.number, i));
  }
  uint16_t unit(const DeviceFamily* family, uint32_t start, uint32_t i) const {
    return family->kind == DeviceKind::Bit ? pointsFrom(family, start + 16 * i)
                                           : at(family, start + i);
  }
  std::map<const DeviceFamily*, std::map<uint32_t, uint16_t>> words_;
};

// The values of an address read straight from memory, word by word.
std::vector<Value> direct(const Memory& memory, const Address& address) {
  std::vector<Value> values;
  if (address.type == ValueType::Bit) {
    for (uint32_t i = 0; i < address.count; ++i) {
      const unsigned word = memory.at(address.family, address.number);
      const unsigned bit = address.bit ? (word >> *address.bit) & 1U
                                       : memory.point(address.family, address.number + i);
      values.emplace_back(uint64_t{bit});
    }
    return values;
  }
  std::vector<uint64_t> words;
  for (uint32_t i = 0; i < address.count * address.wordsPerItem(); ++i)
    words.push_back(address.onBitDevice()
                        ? memory.pointsFrom(address.family, address.number + 16 * i)
                        : memory.at(address.family, address.number + i));
  if (address.type == ValueType::Text) return {decodeText(words, address.textBytes)};
  const uint32_t step = address.wordsPerItem();
  for (uint32_t i = 0; i < address.count; ++i)
    values.push_back(
        decodeValue(address.type, std::span<const uint64_t>(words).subspan(i * step, step)));
  return values;
}

// Values as text (a floating-point value by its bits), so that a NaN equals itself.
std::string printed(const std::vector<Value>& values) {
  std::string text;
  for (const Value& value : values) {
    text += std::visit(
        [](const auto& v) {
          using Kind = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<Kind, std::string>) {
            return "'" + v + "' ";
          } else if constexpr (std::is_same_v<Kind, double>) {
            return "f" + std::to_string(std::bit_cast<uint64_t>(v)) + " ";
          } else {
            return std::to_string(v) + " ";
          }
        },
        value);
  }
  return text;
}

// Random sets of tags over D, M, X and ZR: every plan covers each tag with calls that keep the
// rules, and reads back from memory what a direct read gives.
TEST(Plan, EveryTagReadsWhatMemoryHoldsUnderAnyRules) {
  std::mt19937 random(20261226);
  const std::vector<std::string> devices{"D", "M", "X", "ZR"};
  const std::vector<std::string> wordTypes{"",     ":s16",     ":u32",    ":f32",
                                           ":f64", ":text[5]", ":u16[3]", ":raw"};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Memory memory;
    std::vector<std::string> texts;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const std::string& device = devices[random() % devices.size()];
      const DeviceFamily* family = findDeviceFamily(device);
      const uint32_t number = random() % 300;
      std::string text = deviceName(*family, number);
      if (family->kind == DeviceKind::Word && random() % 5 == 0) {
        text += std::string(".") + "0123456789ABCDEF"[random() % 16];
      } else {
        text += wordTypes[random() % wordTypes.size()];
      }
      texts.push_back(text);
    }
    for (const std::string& device : devices)
      for (uint32_t w = 0; w < 40; ++w)
        memory.word(findDeviceFamily(device), w) = static_cast<uint16_t>(random());
    const PlanRules chosen{random() % 12, 1 + random() % 20, random() % 2 == 0, 1 + random() % 4};
    const auto addresses = parsed(texts);
    const Plan plan(addresses, chosen);
    for (const PlannedCall& call : plan.calls()) {
      if (call.kind == PlannedCall::Kind::Block) {
        EXPECT_LE(call.words, chosen.maxBlock);
      } else {
        EXPECT_LE(call.entries.size(), chosen.maxRandomEntries);
      }
    }
    SCOPED_TRACE(plan.text());
    const auto rows = memory.rows(plan);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      SCOPED_TRACE(texts[i]);
      EXPECT_EQ(printed(valuesAt(addresses[i], plan.placements()[i], rows)),
                printed(direct(memory, addresses[i])));
    }
  }
}

}  // namespace
}  // namespace Morvane::tags
