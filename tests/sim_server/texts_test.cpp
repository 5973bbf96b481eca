// The simulator's ANSI texts cut to their fields only between characters: a CPU's label and
// comment in the ANSI class's CPU list, on a thread whose code page has two-byte characters and
// on one whose code page has none, end to end through the library's public API.
#include <morvane/sim/catalogue.h>

#include "fake/shift_jis.h"
#include "sim_server/plant_test.h"

namespace Morvane::simtest {
namespace {

// A plant whose first CPU on the Ethernet carries the label and comment of the case.
class TextCut : public ::testing::Test {
 protected:
  static std::vector<CPUINFO> listWith(const std::string& label, const std::string& comment) {
    auto description = sim::Plant::defaultDescription();
    auto cpu = std::find_if(description.cpus.begin(), description.cpus.end(),
                            [](const sim::CpuDescription& each) { return each.ipAddress; });
    cpu->label = label;
    cpu->comment = comment;
    const sim::InProcessServer server(sim::Plant::fromDescription(description));
    std::vector<CPUINFO> found;
    {
      auto communication = create(MRVCommunication::CreateCommunication);
      int32_t count = 0;
      EXPECT_EQ(communication->SearchCpuListOnEther(1000, count), 0);
      EXPECT_EQ(communication->GetCpuListOnEther(count, found), 0);
    }
    EXPECT_EQ(sim::InProcessServer::liveObjects(), 0U);
    return found;
  }

 private:
  ComApartment apartment_;
};

struct CutCase {
  const char* what;
  unsigned codePage;
  std::string label;  // UTF-8, as the plant keeps it
  String expectedLabel;
  std::string comment;
  String expectedComment;
};

std::string times(const std::string& text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}
String times(const String& text, std::size_t count) {
  String out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

// The label's field holds 10 bytes and a NUL, the comment's 64 and a NUL. In code page 932
// "あ" and its kin are two bytes each, "ｱ" one.
const std::vector<CutCase> kCases = {
    {"a two-byte character one byte past the label's room is left out", 932, "Aあいうえお",
     u"Aあいうえ", times("あ", 32) + "A", times(String(u"あ"), 32)},
    {"two-byte characters that fill the room exactly stay whole", 932, "ABあいうえ", u"ABあいうえ",
     "A" + times("あ", 31) + "B", u"A" + times(String(u"あ"), 31) + u"B"},
    {"a comment cut inside its 33rd two-byte character", 932, "ｱｲｳｴｵｶｷｸｹｺ", u"ｱｲｳｴｵｶｷｸｹｺ",
     "A" + times("あ", 32), u"A" + times(String(u"あ"), 31)},
    {"one byte per character is cut at the byte", 1252, "AéBCDEFGHI", u"AéBCDEFGHI", times("é", 64),
     times(String(u"é"), 64)},
};

TEST_F(TextCut, AnsiFieldsAreCutBetweenCharactersInEitherCodePage) {
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.what);
    const fake::ScopedThreadCodePage codePage(each.codePage);
    const auto found = listWith(each.label, each.comment);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].Label, each.expectedLabel);
    EXPECT_EQ(found[0].Comment, each.expectedComment);
  }
}

}  // namespace
}  // namespace Morvane::simtest
