// Text both ways: the code page, the conversion context, absent against empty texts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "fake/shift_jis.h"
#include "fake/throw_message.h"
#include "foundation/text.h"
#include "platform/code_page.h"
#include "seams/seams.h"

namespace Morvane::foundation {
namespace {

constexpr Operation kOperation{"MRVTest", "Convert"};

TEST(CodePage, EveryByteRoundTripsAndTheUndefinedOnesAreControlCharacters) {
  for (int value = 1; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    const auto character = platform::ansiToUtf16(byte);
    ASSERT_TRUE(character.has_value());
    ASSERT_EQ(character->size(), 1U);
    EXPECT_EQ(platform::utf16ToAnsi(*character), byte) << "byte " << value;
  }
  for (char16_t undefined : {u'\x81', u'\x8D', u'\x8F', u'\x90', u'\x9D'}) {
    EXPECT_EQ(platform::ansiToUtf16(std::string(1, static_cast<char>(undefined))),
              std::u16string(1, undefined));
  }
  EXPECT_EQ(platform::ansiToUtf16("\x80\x9F\xFF"), u"\u20AC\u0178\u00FF");
}

TEST(CodePage, CharactersThatTheCodePageLacksBecomeTheDefaultCharacter) {
  // No best fit: U+0100 does not become 'A', and each unit of a pair is replaced.
  EXPECT_EQ(platform::utf16ToAnsi(u"A\u0100\u0080\u4E2D"), "A???");
  EXPECT_EQ(platform::utf16ToAnsi(u"\U0001F600"), "??");
}

TEST(OutgoingText, KeepsAbsentEmptyAndContentApart) {
  const OptString absent;
  EXPECT_EQ(OutgoingText<AnsiText>::orNull(absent, kOperation, "name").c_str(), nullptr);
  EXPECT_EQ(OutgoingText<UnicodeText>::orNull(absent, kOperation, "name").c_str(), nullptr);

  const OutgoingText<AnsiText> emptyAnsi(u"", kOperation, "name");
  const auto emptyUnicode = OutgoingText<UnicodeText>::orNull(OptString(u""), kOperation, "name");
  ASSERT_NE(emptyAnsi.c_str(), nullptr);
  ASSERT_NE(emptyUnicode.c_str(), nullptr);
  EXPECT_EQ(emptyAnsi.c_str()[0], '\0');
  EXPECT_EQ(emptyUnicode.c_str()[0], u'\0');

  const OutgoingText<AnsiText> ansi(u"D\u20AC\u0100%\\", kOperation, "name");
  EXPECT_EQ(std::string(ansi.c_str()), "D\x80?%\\");
  const OutgoingText<UnicodeText> unicode(u"D\u0100\U0001F600", kOperation, "name");
  EXPECT_EQ(std::u16string(unicode.c_str()), u"D\u0100\U0001F600");
  const auto present = OutgoingText<AnsiText>::orNull(OptString(u"Q\u20AC"), kOperation, "name");
  EXPECT_EQ(std::string(present.c_str()), "Q\x80");
  // Earlier texts stay where they were while later ones are made.
  EXPECT_EQ(emptyAnsi.c_str()[0], '\0');
  EXPECT_EQ(std::string(ansi.c_str()), "D\x80?%\\");
}

TEST(OutgoingText, RefusedTextRaisesInvalidArgumentNamingTheArgument) {
  const OutgoingText<AnsiText> kept(u"kept", kOperation, "first");
  seams::ScopedCodePageRefusal refusal;
  EXPECT_THROW_MSG(OutgoingText<AnsiText>(u"D100", kOperation, "strDevice"), std::invalid_argument,
                   "MRVTest::Convert: strDevice cannot be converted through the ANSI code page");
  EXPECT_THROW_MSG(OutgoingText<AnsiText>::orNull(OptString(u"D100"), kOperation, "strDevice"),
                   std::invalid_argument,
                   "MRVTest::Convert: strDevice cannot be converted through the ANSI code page");
  EXPECT_EQ(std::string(kept.c_str()), "kept");
  // Empty text needs no conversion, and Unicode text none either.
  EXPECT_NE(OutgoingText<AnsiText>(u"", kOperation, "empty").c_str(), nullptr);
  EXPECT_NE(OutgoingText<UnicodeText>(u"D100", kOperation, "unicode").c_str(), nullptr);
}

TEST(IncomingText, NullAddressIsAbsentAndEmptyTextIsEmpty) {
  EXPECT_EQ(incomingAt<AnsiText>(nullptr, kOperation, "text"), std::nullopt);
  EXPECT_EQ(incomingAt<UnicodeText>(nullptr, kOperation, "text"), std::nullopt);
  EXPECT_EQ(incomingAt<AnsiText>("", kOperation, "text"), OptString(u""));
  EXPECT_EQ(incomingAt<UnicodeText>(u"", kOperation, "text"), OptString(u""));
  EXPECT_EQ(incomingAt<AnsiText>("Q03UDE\x80", kOperation, "text"), OptString(u"Q03UDE\u20AC"));
  EXPECT_EQ(incomingAt<UnicodeText>(u"R04\u4E2D", kOperation, "text"), OptString(u"R04\u4E2D"));
}

TEST(IncomingText, RefusedAnsiTextRaisesButEmptyTextStillConverts) {
  seams::ScopedCodePageRefusal refusal;
  EXPECT_THROW(incomingAt<AnsiText>("R04", kOperation, "text"), std::invalid_argument);
  EXPECT_EQ(incomingAt<AnsiText>("", kOperation, "text"), OptString(u""));
  EXPECT_EQ(incomingAt<UnicodeText>(u"R04", kOperation, "text"), OptString(u"R04"));
}

TEST(IncomingText, FieldsEndAtTheirFirstNulOrAtTheirEnd) {
  const std::vector<uint8_t> ansi = {'R', '0', '4', 0, 'X', 'Y'};
  EXPECT_EQ(incomingField<AnsiText>(ansi, kOperation, "f"), u"R04");
  EXPECT_EQ(incomingField<AnsiText>(std::span(ansi).first(2), kOperation, "f"), u"R0");
  EXPECT_EQ(incomingField<AnsiText>(std::span(ansi).subspan(3), kOperation, "f"), u"");

  // UTF-16 units little-endian; a trailing odd byte is not half a unit.
  const std::vector<uint8_t> unicode = {'R', 0, 0x2D, 0x4E, 0, 0, 'Z', 0};
  EXPECT_EQ(incomingField<UnicodeText>(unicode, kOperation, "f"), u"R\u4E2D");
  EXPECT_EQ(incomingField<UnicodeText>(std::span(unicode).first(3), kOperation, "f"), u"R");
  EXPECT_EQ(incomingField<UnicodeText>(std::span(unicode).subspan(6), kOperation, "f"), u"Z");
}

// --- code page 932, chosen for the test thread as a thread locale chooses it ---

class ShiftJis : public ::testing::Test {
 protected:
  fake::ScopedThreadCodePage codePage{932};
};

TEST_F(ShiftJis, CharactersConvertBothWaysAndLackingOnesBecomeTheDefaultCharacter) {
  struct Case {
    std::string bytes;
    String text;
  };
  const Case bothWays[] = {
      {fake::sjis::kMixed, fake::sjis::kMixedText},
      {"Q03UDE " + fake::sjis::kBook + fake::sjis::kEquals + fake::sjis::kKanaA,
       u"Q03UDE \u672C\uFF1D\uFF71"},
      // Single bytes that Windows maps to characters of their own.
      {"\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
  };
  for (const auto& c : bothWays) {
    EXPECT_EQ(platform::ansiToUtf16(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(platform::utf16ToAnsi(c.text), c.bytes) << c.bytes;
  }
  // No best fit: WAVE DASH, MINUS SIGN, CENT, YEN, and each unit of a pair.
  EXPECT_EQ(platform::utf16ToAnsi(u"\u301C\u2212\u00A2\u00A5\U0001F600"), "??????");
  // A lead byte with nothing after it is the code page's replacement character.
  EXPECT_EQ(platform::ansiToUtf16("R0" + fake::sjis::kBook + fake::sjis::kLoneLead),
            u"R0\u672C\u30FB");
}

TEST_F(ShiftJis, WholeCharactersAreFoundFromTheStartOfTheText) {
  struct Case {
    std::string text;
    std::size_t whole;
  };
  const Case cases[] = {
      {"", 0},
      {"R0", 2},
      {fake::sjis::kBook, 2},
      {"R" + fake::sjis::kLoneLead, 1},
      // 0x81 is a lead byte and a trail byte: only a walk from the start tells them apart.
      {fake::sjis::kEquals, 2},
      {fake::sjis::kEquals + fake::sjis::kLoneLead, 2},
      {"\x81\x81\x81\x81\x81", 4},
      {fake::sjis::kKanaA + fake::sjis::kKanaA, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::wholeCharactersLength(c.text), c.whole) << c.text;
  }
}

TEST_F(ShiftJis, EachThreadHasItsOwnCodePageAndANewOneStartsWith1252) {
  std::thread other([] {
    EXPECT_EQ(platform::ansiToUtf16("\x80\x96"), u"\u20AC\u2013");
    EXPECT_EQ(platform::wholeCharactersLength("\x96"), 1U);
  });
  other.join();
  EXPECT_EQ(platform::ansiToUtf16(fake::sjis::kBook), u"\u672C");
}

}  // namespace
}  // namespace Morvane::foundation
