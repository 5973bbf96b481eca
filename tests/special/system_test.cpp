// MRVSystem and MRVSystemW against the recording fake: the catalogue's numbers lent to the
// server, the type text copied from the server's address, absent against empty text.
#include <morvane/communication.h>
#include <morvane/communication_w.h>
#include <morvane/errors.h>
#include <morvane/system.h>
#include <morvane/system_w.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fake/classes.h"
#include "fake/server_test.h"
#include "fake/shift_jis.h"
#include "fake/throw_message.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using interfaces::ESSystem;
using interfaces::ESSystemW;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// The bit pattern with the top bit set becomes a negative int32_t, -2147467259. The tests compare
// it as a plain returned value: a failing result is handed back by the wrapper and raises nothing
// by itself.
constexpr auto kFailure = static_cast<int32_t>(0x80004005U);

// The catalogue needs no connection: neither class can be attached.
template <class System, class Communication>
constexpr bool kAttachable = requires(System& system, const Communication& communication) {
  // The expression depends on the template parameters, so a class without a matching Attach makes
  // the constant false instead of stopping the build.
  system.Attach(communication);
};
static_assert(!kAttachable<MRVSystem, MRVCommunication>);
static_assert(!kAttachable<MRVSystemW, MRVCommunicationW>);

// Adapts one wrapper to the typed tests: the slot constants say which server operation to script,
// and the two functions make the wrapper call that must end in that slot. Slot and function have
// to stay paired, because a test scripts the first and then checks the result of the second.
struct AnsiCatalogue : fake::ClassOf<MRVSystem> {
  using Unit = char;
  static constexpr auto countSlot = ESSystem::GetSupportCpuTypeSizeEX;
  static constexpr auto entrySlot = ESSystem::GetSupportCpuTypeEX;
  static int32_t count(Wrapper& system, int32_t& typeSize) {
    return system.GetSupportCpuTypeSizeEX(typeSize);
  }
  static int32_t entry(Wrapper& system, int32_t index, int32_t& number, OptString& text) {
    return system.GetSupportCpuTypeEX(index, number, text);
  }
};

// The same shape as AnsiCatalogue under the same member names, since the typed tests reach both
// through TypeParam. Unit is the server's character type; the caller's side is OptString in both.
struct UnicodeCatalogue : fake::ClassOf<MRVSystemW> {
  using Unit = char16_t;
  static constexpr auto countSlot = ESSystemW::GetSupportCpuTypeSize;
  static constexpr auto entrySlot = ESSystemW::GetSupportCpuType;
  static int32_t count(Wrapper& system, int32_t& typeSize) {
    return system.GetSupportCpuTypeSize(typeSize);
  }
  static int32_t entry(Wrapper& system, int32_t index, int32_t& number, OptString& text) {
    return system.GetSupportCpuType(index, number, text);
  }
};

// ASCII text in the server's text kind.
template <class Unit>
std::basic_string<Unit> serverText(std::string_view ascii) {
  // Each char is converted to one Unit by itself, with no code page involved. That is right for
  // ASCII only: a char above 0x7F would be widened by value, not decoded.
  return std::basic_string<Unit>(ascii.begin(), ascii.end());
}

String callerText(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

template <class Catalogue>
class BothCatalogues : public fake::ServerTest {
 protected:
  void SetUp() override {
    // The fake goes in before the wrapper is created. If creation fails, the fatal assertion in
    // SetUp keeps the test body from running, so the bodies may dereference system without a
    // check.
    server = &this->template install<typename Catalogue::Interface>();
    ASSERT_EQ(Catalogue::create(system), 0);
  }

  // Scripts the entry operation: writes number (if any) and the address of text (if any).
  template <class Unit>
  void answerEntry(std::optional<int32_t> number, const Unit* text, int32_t result) {
    // The handler runs after this function has returned, so it captures by value. For text that
    // copies only the address: the caller must keep the buffer alive until the entry call is done.
    server->on(Catalogue::entrySlot,
               [number, text, result](int32_t, int32_t* typeNum, const Unit** typeStr) {
                 EXPECT_EQ(*typeStr, nullptr) << "the text address starts null";
                 if (number) *typeNum = *number;
                 if (text != nullptr) *typeStr = text;
                 return result;
               });
  }

  // Points at the fake that install returned by reference and does not own it. Tests can therefore
  // still question the server after system has been reset.
  fake::FakeServer<typename Catalogue::Interface>* server = nullptr;
  std::unique_ptr<typename Catalogue::Wrapper> system;
};

using Catalogues = ::testing::Types<AnsiCatalogue, UnicodeCatalogue>;
TYPED_TEST_SUITE(BothCatalogues, Catalogues);

TYPED_TEST(BothCatalogues, CountLendsTypeSizeAndNeverWritesItItself) {
  struct Case {
    std::optional<int32_t> written{};
    int32_t result{};
    int32_t expected{};
  };
  // In the last case the server fails without writing, so the 123 set beforehand must survive. The
  // zero case shows that a written 0 is told apart from nothing written.
  const Case cases[] = {{37, 0, 37}, {0, 0, 0}, {std::nullopt, kFailure, 123}};
  for (const Case& c : cases) {
    int32_t typeSize = 123;
    // Captures the loop's variables by reference, so the handler is good for this iteration only
    // and is scripted again for each case.
    this->server->on(TypeParam::countSlot, [&](int32_t* target) {
      if (c.written) *target = *c.written;
      return c.result;
    });
    EXPECT_EQ(TypeParam::count(*this->system, typeSize), c.result);
    EXPECT_EQ(typeSize, c.expected);
    // The word the server received is the address of the caller's own variable, which rules out a
    // temporary that is copied back afterwards.
    EXPECT_EQ(this->server->calls().back().arguments,
              std::vector<uint32_t>{fake::asWord(&typeSize)});
  }
}

TYPED_TEST(BothCatalogues, EntryPassesTheIndexLendsTheNumberAndReplacesTheText) {
  using Unit = typename TypeParam::Unit;
  struct Case {
    int32_t index{};
    std::optional<int32_t> number{};  // written by the server
    std::optional<std::string> text{};
    int32_t result{};
  };
  // The indexes include -1 and both ends of int32_t because the wrapper does no range check: the
  // server sees them unchanged and alone decides the result. Number, text and result vary
  // independently, so that neither output is tied to success.
  const Case cases[] = {
      {0, 0x0341, "Q03UDE", 0},
      {1, 0x4800, "", 0},  // an empty text is an empty string, not an absent one
      {2, 0x4801, std::nullopt, 0},
      {-1, std::nullopt, std::nullopt, kFailure},
      {200, 0, "R04", kFailure},  // a failed call still hands over its text
      {kMax, std::nullopt, std::nullopt, kFailure},
      {kMin, -7, "L02", 0},
  };
  for (const Case& c : cases) {
    // Holds the converted text for the whole iteration; the server is given a pointer into it.
    const auto text = c.text ? std::optional(serverText<Unit>(*c.text)) : std::nullopt;
    this->answerEntry(c.number, text ? text->c_str() : nullptr, c.result);
    // Both outputs start with recognisable values. The number keeps 55 when the server writes
    // none, while the "old" text never stays: without a server text it becomes nullopt.
    int32_t cpuTypeNum = 55;
    OptString cpuTypeStr = u"old";
    EXPECT_EQ(TypeParam::entry(*this->system, c.index, cpuTypeNum, cpuTypeStr), c.result);

    const auto arguments = this->server->calls().back().arguments;
    ASSERT_EQ(arguments.size(), 3U);
    EXPECT_EQ(arguments[0], fake::asWord(c.index));
    EXPECT_EQ(arguments[1], fake::asWord(&cpuTypeNum));
    // The third argument can only be checked for not being null. The server writes a raw text
    // pointer there, which is not the caller's OptString, so there is no address to compare with.
    EXPECT_NE(arguments[2], 0U);
    EXPECT_EQ(cpuTypeNum, c.number.value_or(55)) << "index " << c.index;
    EXPECT_EQ(cpuTypeStr, c.text ? OptString(callerText(*c.text)) : std::nullopt)
        << "index " << c.index;
  }
}

TYPED_TEST(BothCatalogues, TextIsCopiedUpToItsNulDuringTheCall) {
  using Unit = typename TypeParam::Unit;
  std::basic_string<Unit> owned = serverText<Unit>("R04CPU");
  // The buffer is now "R04CPU", a NUL and "junk", 11 units in all. Only the 6 before the NUL may
  // reach the caller.
  owned.push_back(Unit{});
  owned += serverText<Unit>("junk");
  this->answerEntry(0x4800, owned.c_str(), 0);
  int32_t cpuTypeNum = 0;
  OptString cpuTypeStr;
  ASSERT_EQ(TypeParam::entry(*this->system, 0, cpuTypeNum, cpuTypeStr), 0);
  // The server may change its text once the call has returned; the caller's copy stays.
  owned.assign(owned.size(), Unit{'X'});
  // The overwrite kept the length at 11, so it happened in the same storage. A result that still
  // referred to the server's buffer would now read as X's.
  EXPECT_EQ(cpuTypeStr, OptString(u"R04CPU"));
}

TYPED_TEST(BothCatalogues, ListingTheCatalogueNeedsNoConnectionAndReleasesOnce) {
  using Unit = typename TypeParam::Unit;
  const std::vector<std::basic_string<Unit>> names = {
      serverText<Unit>("Q03UDE"), serverText<Unit>("R04"), serverText<Unit>("L02")};
  this->server->on(TypeParam::countSlot, [&](int32_t* typeSize) {
    *typeSize = static_cast<int32_t>(names.size());
    return 0;
  });
  // The index is used with at(), so asking beyond the three names would throw instead of reading
  // past the vector.
  this->server->on(TypeParam::entrySlot, [&](int32_t index, int32_t* number, const Unit** text) {
    *number = 0x100 + index;
    *text = names.at(static_cast<std::size_t>(index)).c_str();
    return 0;
  });

  int32_t typeSize = 0;
  ASSERT_EQ(TypeParam::count(*this->system, typeSize), 0);
  std::vector<std::pair<int32_t, OptString>> listed;
  for (int32_t index = 0; index < typeSize; ++index) {
    int32_t cpuTypeNum = 0;
    OptString cpuTypeStr;
    ASSERT_EQ(TypeParam::entry(*this->system, index, cpuTypeNum, cpuTypeStr), 0);
    listed.emplace_back(cpuTypeNum, cpuTypeStr);
  }
  // Dispose already lets go of the server object; destroying the wrapper afterwards must not
  // release it a second time.
  this->system->Dispose();
  this->system.reset();

  const std::vector<std::pair<int32_t, OptString>> expected = {
      {0x100, u"Q03UDE"}, {0x101, u"R04"}, {0x102, u"L02"}};
  EXPECT_EQ(listed, expected);
  const auto count = TypeParam::countSlot.index;
  const auto entry = TypeParam::entrySlot.index;
  // Slot 2 is Release in the COM interface layout. It comes last and once, after one count call
  // and three entry calls, and no other slot is used.
  EXPECT_EQ(this->server->slotsCalled(), (std::vector<std::size_t>{count, entry, entry, entry, 2}));
  EXPECT_EQ(this->server->releases(), 1U);
  EXPECT_EQ(this->server->references(), 0);
}

// The only slot called is 2, from Dispose itself: both operations raise before they reach the
// server, which is why the three outputs keep their values.
TYPED_TEST(BothCatalogues, OperationsOnAReleasedObjectRaiseAndChangeNothing) {
  this->system->Dispose();
  int32_t typeSize = 4;
  int32_t cpuTypeNum = 5;
  OptString cpuTypeStr = u"old";
  EXPECT_THROW(TypeParam::count(*this->system, typeSize), ObjectReleasedError);
  EXPECT_THROW(TypeParam::entry(*this->system, 0, cpuTypeNum, cpuTypeStr), ObjectReleasedError);
  EXPECT_EQ(typeSize, 4);
  EXPECT_EQ(cpuTypeNum, 5);
  EXPECT_EQ(cpuTypeStr, OptString(u"old"));
  EXPECT_EQ(this->server->slotsCalled(), std::vector<std::size_t>{2});
}

class Catalogue : public fake::ServerTest {};

// The ANSI bytes 0x80 and 0x9F become U+20AC and U+0178, as in code page 1252, so a plain widening
// of bytes would fail here. On the Unicode side the last character is a surrogate pair, and both
// of its units must arrive unaltered.
TEST_F(Catalogue, AnsiBytesAboveAsciiGoThroughTheCodePageAndUnicodeUnitsAreKept) {
  auto& ansi = install<ESSystem>();
  auto& unicode = install<ESSystemW>();
  std::unique_ptr<MRVSystem> system;
  std::unique_ptr<MRVSystemW> systemW;
  ASSERT_EQ(MRVSystem::CreateSystem(system), 0);
  ASSERT_EQ(MRVSystemW::CreateSystemW(systemW), 0);
  ansi.on(ESSystem::GetSupportCpuTypeEX, [](int32_t, int32_t*, const char** text) {
    *text = "Q\x80\x9F\xE9\xFF";
    return 0;
  });
  unicode.on(ESSystemW::GetSupportCpuType, [](int32_t, int32_t*, const char16_t** text) {
    *text = u"Q\u20AC\u4E2D\U0001F600";
    return 0;
  });
  int32_t cpuTypeNum = 0;
  OptString cpuTypeStr;
  ASSERT_EQ(system->GetSupportCpuTypeEX(0, cpuTypeNum, cpuTypeStr), 0);
  EXPECT_EQ(cpuTypeStr, OptString(u"Q\u20AC\u0178\u00E9\u00FF"));
  ASSERT_EQ(systemW->GetSupportCpuType(0, cpuTypeNum, cpuTypeStr), 0);
  EXPECT_EQ(cpuTypeStr, OptString(u"Q\u20AC\u4E2D\U0001F600"));
}

TEST_F(Catalogue, ShiftJisTextsComeThroughCodePage932AsTheyAre) {
  // Must outlive the calls below, since the conversion depends on the code page in force while
  // they run.
  const fake::ScopedThreadCodePage codePage(932);
  auto& ansi = install<ESSystem>();
  std::unique_ptr<MRVSystem> system;
  ASSERT_EQ(MRVSystem::CreateSystem(system), 0);
  struct Case {
    std::string text;
    String expected;
  };
  // A text handed over by address is not cut: a lone lead byte at its end is the code page's
  // replacement character.
  const Case cases[] = {
      {"R04ENCPU " + fake::sjis::kMixed, u"R04ENCPU " + fake::sjis::kMixedText},
      {"Q" + fake::sjis::kEquals + fake::sjis::kLoneLead, u"Q\uFF1D\u30FB"},
  };
  for (const auto& c : cases) {
    // The handler lends the address of the case's own string, which lives in the array until the
    // test ends.
    ansi.on(ESSystem::GetSupportCpuTypeEX, [&c](int32_t, int32_t*, const char** text) {
      *text = c.text.c_str();
      return 0;
    });
    int32_t cpuTypeNum = 0;
    OptString cpuTypeStr;
    ASSERT_EQ(system->GetSupportCpuTypeEX(0, cpuTypeNum, cpuTypeStr), 0);
    EXPECT_EQ(cpuTypeStr, OptString(c.expected)) << c.text;
  }
}

TEST_F(Catalogue, AnsiTextTheCodePageRefusesRaisesAfterTheCallAndKeepsTheOldString) {
  struct Case {
    const char* text{};
    bool raises{};
    OptString expected{};  // when it does not raise
  };
  // "R04" is plain ASCII, so it raises because of the forced refusal and not because of its bytes.
  // The empty and the null text succeed under the same refusal, which shows that they never reach
  // the conversion.
  const Case cases[] = {
      {"R04", true, std::nullopt},
      {"", false, u""},  // nothing to convert
      {nullptr, false, std::nullopt},
  };
  auto& server = install<ESSystem>();
  std::unique_ptr<MRVSystem> system;
  ASSERT_EQ(MRVSystem::CreateSystem(system), 0);
  for (const Case& c : cases) {
    server.on(ESSystem::GetSupportCpuTypeEX, [&](int32_t, int32_t* number, const char** text) {
      *number = 0x4801;
      *text = c.text;
      return kFailure;
    });
    int32_t cpuTypeNum = 0;
    OptString cpuTypeStr = u"old";
    // Lives for one iteration and covers both branches, so the cases that do not raise are tested
    // under refusal too.
    const seams::ScopedCodePageRefusal refusal;
    if (c.raises) {
      // The server returned kFailure here as well, yet the caller gets the exception: a text that
      // cannot be converted takes precedence over the returned code.
      EXPECT_THROW_MSG(system->GetSupportCpuTypeEX(3, cpuTypeNum, cpuTypeStr),
                       std::invalid_argument,
                       "MRVSystem::GetSupportCpuTypeEX: cpuTypeStr cannot be converted through the "
                       "ANSI code page")
          << c.text;
      EXPECT_EQ(cpuTypeStr, OptString(u"old"));
    } else {
      EXPECT_EQ(system->GetSupportCpuTypeEX(3, cpuTypeNum, cpuTypeStr), kFailure);
      EXPECT_EQ(cpuTypeStr, c.expected);
    }
    // The server writes the number straight into the caller's variable during the call, so it is
    // already there when the conversion raises. Only the string is left as it was.
    EXPECT_EQ(cpuTypeNum, 0x4801) << "the number the server wrote stays";
  }
  // One call for each case: the raising one did reach the server, and it was not repeated.
  EXPECT_EQ(server.callsTo(ESSystem::GetSupportCpuTypeEX), 3U);
}

}  // namespace
}  // namespace Morvane
