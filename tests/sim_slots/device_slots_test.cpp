// ESDeviceBlock, ESDeviceBlockW and ESDeviceRandomW through their slots: block reads and writes
// at the last point of a device and one past it, in word and bit units, with no buffer and a
// zero count, and the random read's packed name lists at their bound. A refusal changes no
// memory and fills no element.
#include "sim_slots/slot_client.h"

namespace Morvane::slots {
namespace {

// What differs between the two block classes: the name's units and the element width.
struct AnsiBlock {
  using Communication = ESCommunication;
  using Interface = ESDeviceBlock;
  using Element = uint32_t;
  static std::string name(const std::string& text) { return text; }
};
struct UnicodeBlock {
  using Communication = ESCommunicationW;
  using Interface = ESDeviceBlockW;
  using Element = uint64_t;
  static std::u16string name(const std::string& text) { return {text.begin(), text.end()}; }
};

template <class Kind>
class BlockSlots : public SlotTest {
 protected:
  using Interface = typename Kind::Interface;
  using Element = typename Kind::Element;
  static constexpr Element kLent = static_cast<Element>(0xCCCCCCCCCCCCCCCCULL);

  BlockSlots()
      : communication_(openCommunication<typename Kind::Communication>()),
        block_(attachedTo<Interface>(*communication_)) {}

  int32_t read(uint32_t count, const std::string& device, Element* elements) {
    const auto name = Kind::name(device);
    return block_->call(Interface::ReadDirect, count, name.c_str(), elements);
  }
  int32_t write(uint32_t count, const std::string& device, const Element* elements) {
    const auto name = Kind::name(device);
    return block_->call(Interface::WriteDirect, count, name.c_str(), elements);
  }

  std::unique_ptr<Held<typename Kind::Communication>> communication_;
  std::unique_ptr<Held<Interface>> block_;
};

using Kinds = ::testing::Types<AnsiBlock, UnicodeBlock>;
TYPED_TEST_SUITE(BlockSlots, Kinds);

// D has 18432 words (D0 to D18431), M 16384 points (M0 to M16383), X 8192 (X0 to X1FFF).
TYPED_TEST(BlockSlots, BlocksEndAtTheLastPointOfTheDeviceAndOnePastIsRefusedWhole) {
  using Value = typename TypeParam::Element;
  struct Case {
    const char* device;
    uint32_t count;
    std::size_t elements;  // elements the count covers
    int32_t expected;
  };
  const Case cases[] = {
      {"D18431", 1, 1, 0},
      {"D18430", 2, 2, 0},
      {"D18432", 1, 1, result::outOfRange},
      {"D18431", 2, 2, result::outOfRange},
      {"M16383", 1, 1, 0},
      {"M16368", 16, 1, 0},
      {"M16368", 17, 2, result::outOfRange},
      {"M16384", 1, 1, result::outOfRange},
      {"X1FFF", 1, 1, 0},
      {"X1FF0", 16, 1, 0},
      {"X2000", 1, 1, result::outOfRange},
      {"M0", 17, 2, 0},
      {"D0", 0, 0, 0},
      {"D18432", 0, 0, 0},  // a zero count moves nothing, wherever it starts
      {"D4294967296", 1, 1, result::outOfRange},
      {"Q0", 1, 1, result::unknownDevice},
      {"D1A", 1, 1, result::unknownDevice},
      {"X1G", 1, 1, result::unknownDevice},
  };
  for (const auto& c : cases) {
    const std::string before = this->memory();
    std::vector<Value> written(c.elements + 1, 0x7FFF);
    EXPECT_EQ(this->write(c.count, c.device, written.data()), c.expected) << c.device << c.count;
    if (c.expected != 0) {
      EXPECT_EQ(this->memory(), before) << "a refused write writes nothing";
    }
    std::vector<Value> elements(c.elements + 1, TestFixture::kLent);
    EXPECT_EQ(this->read(c.count, c.device, elements.data()), c.expected) << c.device << c.count;
    const bool bits = c.device[0] != 'D';
    for (std::size_t i = 0; i < elements.size(); ++i) {
      Value expected = TestFixture::kLent;
      if (c.expected == 0 && i < c.elements) {
        const uint32_t points = std::min<uint32_t>(16, c.count - 16 * static_cast<uint32_t>(i));
        expected = bits ? static_cast<Value>(0x7FFFU & ((1U << points) - 1U)) : 0x7FFF;
      }
      EXPECT_EQ(elements[i], expected) << c.device << " count " << c.count << ", element " << i;
    }
  }
}

TYPED_TEST(BlockSlots, NoBufferOrNoNameIsRefusedAndAWideElementKeepsItsLow16Bits) {
  using Value = typename TypeParam::Element;
  using Tested = typename TypeParam::Interface;
  const std::string before = this->memory();
  EXPECT_EQ(this->read(1, "D0", nullptr), result::invalidArgument);
  EXPECT_EQ(this->write(1, "D0", nullptr), result::invalidArgument);
  EXPECT_EQ(this->read(0, "D0", nullptr), 0) << "a zero count needs no buffer";
  EXPECT_EQ(this->write(0, "D0", nullptr), 0);
  Value element = 5;
  EXPECT_EQ(this->block_->call(Tested::ReadDirect, 1U, nullptr, &element), result::invalidArgument);
  EXPECT_EQ(this->block_->call(Tested::WriteDirect, 1U, nullptr, &element),
            result::invalidArgument);
  EXPECT_EQ(this->memory(), before);

  const Value wide = static_cast<Value>(0xFFFFFFFFFFFF1234ULL);
  ASSERT_EQ(this->write(1, "D5000", &wide), 0);
  Value read = 0;
  ASSERT_EQ(this->read(1, "D5000", &read), 0);
  EXPECT_EQ(read, 0x1234U);
  // A bit device written through an element takes only the bits the count covers.
  const Value bits = 0xFFFF;
  ASSERT_EQ(this->write(3, "M100", &bits), 0);
  Value points = 0;
  ASSERT_EQ(this->read(16, "M100", &points), 0);
  EXPECT_EQ(points, 0x7U);
}

// A device size that is not a multiple of the simulator's page (4096 cells): the last word and
// the first past it.
sim::PlantDescription oddSizes() {
  auto description = sim::Plant::defaultDescription();
  description.cpus[0].deviceSizes[sim::DeviceCode::D] = 4097;
  description.cpus[0].deviceSizes[sim::DeviceCode::M] = 4095;
  return description;
}

class OddDeviceSizes : public SlotTest {
 protected:
  OddDeviceSizes() : SlotTest(sim::Plant::fromDescription(oddSizes())) {}
};

TEST_F(OddDeviceSizes, TheLastCellOfADeviceOfAnOddSizeIsReachedAndTheNextIsNot) {
  auto communication = openCommunication<ESCommunicationW>();
  auto block = attachedTo<ESDeviceBlockW>(*communication);
  uint64_t value = 0xABCD;
  std::vector<uint64_t> two{0xABCD, 0xBEEF};
  EXPECT_EQ(block->call(ESDeviceBlockW::WriteDirect, 2U, u"D4096", two.data()), result::outOfRange);
  EXPECT_EQ(block->call(ESDeviceBlockW::WriteDirect, 2U, u"D4095", two.data()), 0);
  EXPECT_EQ(block->call(ESDeviceBlockW::WriteDirect, 1U, u"D4097", &value), result::outOfRange);
  EXPECT_EQ(block->call(ESDeviceBlockW::WriteDirect, 1U, u"M4094", &value), 0);
  EXPECT_EQ(block->call(ESDeviceBlockW::WriteDirect, 1U, u"M4095", &value), result::outOfRange);
  EXPECT_EQ(block->call(ESDeviceBlockW::WriteDirect, 2U, u"M4094", two.data()), result::outOfRange);
  std::vector<uint64_t> read(2, 0);
  EXPECT_EQ(block->call(ESDeviceBlockW::ReadDirect, 2U, u"D4095", read.data()), 0);
  EXPECT_EQ(read, two);
  EXPECT_EQ(block->call(ESDeviceBlockW::ReadDirect, 1U, u"M4094", read.data()), 0);
  EXPECT_EQ(read[0], 1U);
}

TEST_F(SlotTest, BlockObjectsNeedAnAttachedOpenConnection) {
  Held<ESDeviceBlockW> block;
  uint64_t value = 9;
  EXPECT_EQ(block.call(ESDeviceBlockW::ReadDirect, 1U, u"D0", &value), result::notAttached);
  EXPECT_EQ(value, 9U);
  Held<ESCommunicationW> closed;
  ASSERT_EQ(block.call(ESDeviceBlockW::Attach, closed.pointer()), 0);
  EXPECT_EQ(block.call(ESDeviceBlockW::WriteDirect, 1U, u"D0", &value), result::notOpen);
  Held<ESCommunication> ansi;
  Held<ESDeviceBlockW> wide;
  EXPECT_EQ(wide.call(ESDeviceBlockW::Attach, ansi.pointer()), result::invalidArgument)
      << "an object of the other text kind";
}

// The random read: each kind's packed list holds `count` NUL-terminated names within
// 16 x count units; values go into the kind's buffer only.
class RandomSlots : public SlotTest {
 protected:
  RandomSlots()
      : communication_(openCommunication<ESCommunicationW>()),
        random_(attachedTo<ESDeviceRandomW>(*communication_)) {}

  static std::u16string packed(std::initializer_list<std::u16string> names, uint32_t count) {
    std::u16string list;
    for (const auto& name : names) list += name + u'\0';
    list.resize(std::max<std::size_t>(list.size(), 16 * count), u'\0');
    return list;
  }

  std::unique_ptr<Held<ESCommunicationW>> communication_;
  std::unique_ptr<Held<ESDeviceRandomW>> random_;
};

TEST_F(RandomSlots, EachKindReadsItsNamesIntoItsOwnBuffer) {
  const auto bits = packed({u"M0", u"M1", u"X1FFF"}, 3);
  const auto words = packed({u"D0", u"M0"}, 2);
  const auto dwords = packed({u"D2"}, 1);
  const auto qwords = packed({u"D0"}, 1);
  std::vector<uint16_t> bitValues(4, 0xCCCC), wordValues(3, 0xCCCC);
  std::vector<uint32_t> dwordValues(2, 0xCCCCCCCC);
  std::vector<uint64_t> qwordValues(2, 0xCC);
  ASSERT_EQ(random_->call(ESDeviceRandomW::ReadDirect, 3U, 2U, 1U, 1U, bits.c_str(), words.c_str(),
                          dwords.c_str(), qwords.c_str(), 1, bitValues.data(), wordValues.data(),
                          dwordValues.data(), qwordValues.data()),
            0);
  EXPECT_EQ(bitValues, (std::vector<uint16_t>{1, 0, 0, 0xCCCC}));
  EXPECT_EQ(wordValues, (std::vector<uint16_t>{1, 0xD, 0xCCCC}));
  EXPECT_EQ(dwordValues, (std::vector<uint32_t>{0x00040003, 0xCCCCCCCC}));
  EXPECT_EQ(qwordValues, (std::vector<uint64_t>{0x0004000300020001ULL, 0xCC}));
}

TEST_F(RandomSlots, AListWhoseNamesDoNotEndWithinTheirBoundOrABadNameReadsNothing) {
  // 31 units and a NUL fill a list of 2 exactly; one more unit and the NUL falls outside.
  const std::u16string fills = u"D" + std::u16string(29, u'0') + u"5";
  const std::u16string over = u"D" + std::u16string(30, u'0') + u"5";
  struct Case {
    const char* what;
    std::u16string list;
    uint32_t count;
    int32_t expected;
  };
  const std::u16string fifteen = u"D" + std::u16string(13, u'0') + u"5";
  const std::u16string sixteen = u"D" + std::u16string(14, u'0') + u"5";
  const std::u16string twentyEight = u"D" + std::u16string(26, u'0') + u"5";
  const Case cases[] = {
      {"a name of 15 units and its NUL fill a list of 1", fifteen + u'\0', 1, 0},
      {"a name of 16 units in a list of 1", sixteen + u'\0', 1, result::invalidArgument},
      {"31 units and a NUL in a list of 1", fills + u'\0', 1, result::invalidArgument},
      {"one name of 31 units fills a list of 2", fills + u'\0' + u"D1" + u'\0', 2,
       result::invalidArgument},
      {"two names fill 32 units", twentyEight + u'\0' + u"D1" + u'\0', 2, 0},
      {"a first name of 32 units", over + u'\0' + u'\0', 2, result::invalidArgument},
      {"an unknown name", packed({u"D0", u"Q0"}, 2), 2, result::unknownDevice},
      {"a name past the end", packed({u"D0", u"D18432"}, 2), 2, result::outOfRange},
      {"a missing last name", packed({u"D0", u""}, 2), 2, result::unknownDevice},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> words(c.count + 1, 0xCCCC);
    const int32_t answered =
        random_->call(ESDeviceRandomW::ReadDirect, 0U, c.count, 0U, 0U, nullptr, c.list.c_str(),
                      nullptr, nullptr, 0, nullptr, words.data(), nullptr, nullptr);
    EXPECT_EQ(answered, c.expected) << c.what;
    if (c.expected != 0) {
      EXPECT_EQ(words, std::vector<uint16_t>(c.count + 1, 0xCCCC)) << c.what;
    } else {
      EXPECT_EQ(words.back(), 0xCCCC) << c.what;
    }
  }
}

TEST_F(RandomSlots, ABitOfAWordDeviceOrAMissingBufferOrListIsRefused) {
  const auto names = packed({u"D0"}, 1);
  uint16_t value = 0xCCCC;
  EXPECT_EQ(random_->call(ESDeviceRandomW::ReadDirect, 1U, 0U, 0U, 0U, names.c_str(), nullptr,
                          nullptr, nullptr, 0, &value, nullptr, nullptr, nullptr),
            result::notABitDevice);
  EXPECT_EQ(random_->call(ESDeviceRandomW::ReadDirect, 0U, 1U, 0U, 0U, nullptr, names.c_str(),
                          nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
            result::invalidArgument);
  EXPECT_EQ(random_->call(ESDeviceRandomW::ReadDirect, 0U, 1U, 0U, 0U, nullptr, nullptr, nullptr,
                          nullptr, 0, nullptr, &value, nullptr, nullptr),
            result::invalidArgument);
  EXPECT_EQ(value, 0xCCCC);
  EXPECT_EQ(random_->call(ESDeviceRandomW::ReadDirect, 0U, 0U, 0U, 0U, nullptr, nullptr, nullptr,
                          nullptr, 0, nullptr, nullptr, nullptr, nullptr),
            0)
      << "nothing asked, nothing needed";
}

}  // namespace
}  // namespace Morvane::slots
