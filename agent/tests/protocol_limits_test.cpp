// The message limits of docs/agent.md at their values and one past them, as numbers: a payload
// of 67108864 bytes (64 MiB) is taken and one byte more refused, by the length prefix and by the
// writer (for a value on its way in and for the whole message alike); a list of 1048576 elements is
// written and read, one more refused on both sides.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "protocol/message.h"
#include "protocol/values.h"
#include "under_valgrind.h"

namespace Morvane::protocol {
namespace {

std::array<uint8_t, 4> prefix(uint32_t length) {
  return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8U),
          static_cast<uint8_t>(length >> 16U), static_cast<uint8_t>(length >> 24U)};
}

TEST(MessageLimits, APayloadOf64MiBIsTakenAndOneByteMoreIsNot) {
  EXPECT_EQ(payloadLength(prefix(67108864)), 67108864U);
  EXPECT_THROW(payloadLength(prefix(67108865)), ProtocolError);

  // One array of one byte string: 1 + 5 bytes of heads, then the bytes.
  Writer most(1);
  static_cast<void>(most.binary(67108858));
  EXPECT_EQ(most.finish().size(), 4U + 67108864U);
  Writer over(1);
  EXPECT_THROW(static_cast<void>(over.binary(67108859)), ProtocolError)
      << "refused before its room is made";

  // The same for an array sent from its own storage.
  Writer mostHeld(1);
  put(mostHeld, std::vector<uint8_t>(67108858));
  EXPECT_EQ(mostHeld.finishOutgoing().size(), 4U + 67108864U);
  Writer overHeld(1);
  EXPECT_THROW(put(overHeld, std::vector<uint8_t>(67108859)), ProtocolError)
      << "refused before it is held";
}

// The writer's own interface: a value refused on its way in and a message refused at finish()
// count the same 67108864 bytes after the length prefix, heads included.
TEST(MessageLimits, TheWriterCountsTheSameBytesForAValueAndForTheWholeMessage) {
  if (Morvane::testing::underValgrind())
    GTEST_SKIP() << "two messages of 64 MiB: too slow under valgrind";
  // An array of 4 (1 byte), two nils (1 each), a text of 40 (2 of head), a byte string (5).
  Writer most(4);
  most.nil();
  most.nil();
  most.utf8(std::string(40, 'x'));
  static_cast<void>(most.binary(67108814));
  EXPECT_EQ(most.finish().size(), 4U + 67108864U);
  Writer over(4);
  over.nil();
  over.nil();
  over.utf8(std::string(41, 'x'));
  EXPECT_THROW(static_cast<void>(over.binary(67108814)), ProtocolError);

  // Full to the byte: an empty text (1 byte) is refused on its way in, and a nil, which the
  // writer does not check on its way in, at finish().
  Writer full(3);
  full.nil();
  full.nil();
  static_cast<void>(full.binary(67108856));
  EXPECT_EQ(full.finish().size(), 4U + 67108864U);
  EXPECT_THROW(full.utf8(""), ProtocolError);
  full.nil();
  EXPECT_THROW(static_cast<void>(full.finish()), ProtocolError);
}

// A list of texts: an array with one value (here an empty byte string) per element.
std::vector<uint8_t> listOf(uint32_t elements) {
  std::vector<uint8_t> payload{0x91,
                               0xDD,
                               static_cast<uint8_t>(elements >> 24U),
                               static_cast<uint8_t>(elements >> 16U),
                               static_cast<uint8_t>(elements >> 8U),
                               static_cast<uint8_t>(elements)};
  for (uint32_t i = 0; i < elements; ++i) payload.insert(payload.end(), {0xC4, 0x00});
  return payload;
}

TEST(MessageLimits, AListOf1048576ElementsTravelsAndOneMoreDoesNot) {
  std::vector<String> texts(1048576);
  Writer writer(1);
  put(writer, texts);
  static_cast<void>(writer.finish());
  texts.emplace_back();
  Writer tooMany(1);
  EXPECT_THROW(put(tooMany, texts), ProtocolError);

  const std::vector<uint8_t> most = listOf(1048576);
  Reader reader(most);
  std::vector<String> read;
  get(reader, read);
  EXPECT_EQ(read.size(), 1048576U);
  const std::vector<uint8_t> over = listOf(1048577);
  EXPECT_THROW(Reader{over}, ProtocolError);
}

}  // namespace
}  // namespace Morvane::protocol
