// Block reads and writes of MRVDeviceBlock and MRVDeviceBlockW: counts, buffers, element widths
// and device names as the server sees them, and the refusals that reach no server.
#include <morvane/device_block.h>
#include <morvane/device_block_w.h>
#include <morvane/errors.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "fake/server_test.h"
#include "fake/shift_jis.h"
#include "fake/throw_message.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using namespace interfaces;
using fake::asWord;

// The four ways to move a block: the two overloads of MRVDeviceBlock, and MRVDeviceBlockW for
// word and for bit devices.
enum class Form { Ansi32, Ansi64, Unicode, UnicodeBits };

const char* nameOf(Form form) {
  switch (form) {
    case Form::Ansi32:
      return "MRVDeviceBlock 32-bit";
    case Form::Ansi64:
      return "MRVDeviceBlock 64-bit";
    case Form::Unicode:
      return "MRVDeviceBlockW";
    case Form::UnicodeBits:
      return "MRVDeviceBlockW bitDevice";
  }
  return "?";
}

// Little-endian elements out of bytes the server saw.
std::vector<uint64_t> elementsOf(const std::vector<uint8_t>& bytes, std::size_t width) {
  std::vector<uint64_t> elements(bytes.size() / width);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    for (std::size_t at = 0; at < width; ++at) {
      elements[index] |= static_cast<uint64_t>(bytes[index * width + at]) << (8 * at);
    }
  }
  return elements;
}

// What one server call received, copied during the call.
struct Seen {
  uint32_t count = 0;
  uint32_t buffer = 0;
  std::vector<uint64_t> elements;  // the buffer's contents on arrival
  std::vector<uint8_t> device;     // the device text's bytes up to and with its NUL
};

template <class Unit>
std::vector<uint8_t> textBytes(const Unit* text) {
  if (text == nullptr) return {};
  return fake::bytesAt(text, (std::char_traits<Unit>::length(text) + 1) * sizeof(Unit));
}

class DeviceBlockTest : public fake::ServerTest {
 protected:
  void SetUp() override {
    ansi = &install<ESDeviceBlock>();
    unicode = &install<ESDeviceBlockW>();
    ASSERT_EQ(MRVDeviceBlock::CreateDeviceBlock(block), 0);
    ASSERT_EQ(MRVDeviceBlockW::CreateDeviceBlockW(blockW), 0);
  }

  // Scripts the read slot of `form` to record what it received, store `served` into the first
  // elements, and answer `result`. It touches no more than the `holds` elements that the
  // caller's array has, whatever count it is told: a bit-device count is 16 times that.
  void scriptRead(Form form, uint32_t holds, const std::vector<uint64_t>& served, int32_t result) {
    auto fill = [this, holds, served, result](uint32_t count, auto device, auto* buffer) {
      const std::size_t width = sizeof(*buffer);
      const std::size_t held = std::min<std::size_t>(holds, count);
      seen = {count, asWord(buffer), {}, textBytes(device)};
      if (buffer != nullptr) seen.elements = elementsOf(fake::bytesAt(buffer, held * width), width);
      const std::size_t filled = std::min(served.size(), held);
      for (std::size_t index = 0; index < filled; ++index) {
        buffer[index] = static_cast<std::remove_reference_t<decltype(*buffer)>>(served[index]);
      }
      return result;
    };
    if (form == Form::Ansi32 || form == Form::Ansi64) {
      ansi->on(ESDeviceBlock::ReadDirect,
               [fill](uint32_t count, const char* device, uint32_t* buffer) {
                 return fill(count, device, buffer);
               });
    } else {
      unicode->on(ESDeviceBlockW::ReadDirect,
                  [fill](uint32_t count, const char16_t* device, uint64_t* buffer) {
                    return fill(count, device, buffer);
                  });
    }
  }

  void scriptWrite(Form form, int32_t result) {
    auto record = [this, result](uint32_t count, auto device, const auto* buffer) {
      const std::size_t width = sizeof(*buffer);
      seen = {count, asWord(buffer), {}, textBytes(device)};
      if (buffer != nullptr)
        seen.elements = elementsOf(fake::bytesAt(buffer, count * width), width);
      return result;
    };
    if (form == Form::Ansi32 || form == Form::Ansi64) {
      ansi->on(ESDeviceBlock::WriteDirect,
               [record](uint32_t count, const char* device, const uint32_t* buffer) {
                 return record(count, device, buffer);
               });
    } else {
      unicode->on(ESDeviceBlockW::WriteDirect,
                  [record](uint32_t count, const char16_t* device, const uint64_t* buffer) {
                    return record(count, device, buffer);
                  });
    }
  }

  // Reads through `form` into a caller's array that holds `values`; returns the result and hands
  // back the array, also when the read throws, as 64-bit values with the address of its first
  // element.
  int32_t read(Form form, uint32_t dwLength, const String& name, std::vector<uint64_t>& values,
               uint32_t& address) {
    int32_t result = 0;
    if (form == Form::Ansi32) {
      std::vector<uint32_t> array(values.begin(), values.end());
      try {
        result = block->ReadDirect(dwLength, name, array);
      } catch (...) {
        values.assign(array.begin(), array.end());
        throw;
      }
      address = asWord(array.data());
      values.assign(array.begin(), array.end());
    } else {
      if (form == Form::Ansi64) {
        result = block->ReadDirect(dwLength, name, values);
      } else {
        result = blockW->ReadDirect(dwLength, name, values, form == Form::UnicodeBits);
      }
      address = asWord(values.data());
    }
    return result;
  }

  int32_t write(Form form, const String& name, const std::vector<uint64_t>& values,
                uint32_t& address) {
    if (form == Form::Ansi32) {
      const std::vector<uint32_t> array(values.begin(), values.end());
      address = asWord(array.data());
      return block->WriteDirect(name, array);
    }
    address = asWord(values.data());
    if (form == Form::Ansi64) return block->WriteDirect(name, values);
    return blockW->WriteDirect(name, values, form == Form::UnicodeBits);
  }

  std::size_t serverCalls() const {
    return ansi->callsTo(ESDeviceBlock::ReadDirect) + ansi->callsTo(ESDeviceBlock::WriteDirect) +
           unicode->callsTo(ESDeviceBlockW::ReadDirect) +
           unicode->callsTo(ESDeviceBlockW::WriteDirect);
  }

  fake::FakeServer<ESDeviceBlock>* ansi = nullptr;
  fake::FakeServer<ESDeviceBlockW>* unicode = nullptr;
  std::unique_ptr<MRVDeviceBlock> block;
  std::unique_ptr<MRVDeviceBlockW> blockW;
  Seen seen;
};

TEST_F(DeviceBlockTest, ReadsReplaceTheArrayAndLendTheRightBuffer) {
  struct Case {
    Form form;
    uint32_t dwLength;
    std::vector<uint64_t> served;
    int32_t result;
    uint32_t countSent;
    std::vector<uint64_t> expected;
  };
  const std::vector<Case> cases = {
      // A count of 0: no buffer for the in-place reads, an empty staging buffer for the 64-bit.
      {Form::Ansi32, 0, {}, 0, 0, {}},
      {Form::Ansi64, 0, {}, 0, 0, {}},
      {Form::Unicode, 0, {}, 0, 0, {}},
      {Form::UnicodeBits, 0, {}, 0, 0, {}},
      {Form::Ansi32, 3, {7, 0xFFFFFFFF, 9}, 0, 3, {7, 0xFFFFFFFF, 9}},
      // Widening gives 4294967295 for all bits set, never a sign-extended value.
      {Form::Ansi64, 3, {0xFFFFFFFF, 0x80000000, 1}, 0, 3, {4294967295, 0x80000000, 1}},
      {Form::Unicode, 2, {0xFFFFFFFFFFFFFFFF, 5}, 0, 2, {0xFFFFFFFFFFFFFFFF, 5}},
      // Bit devices: 16 points per element are asked for; the array keeps dwLength elements.
      {Form::UnicodeBits, 4, {1, 2, 3, 4}, 0, 64, {1, 2, 3, 4}},
      // A server that fills every element it is told of (one point to an element, or a word
      // device named with the bit flag) stays inside its buffer; the caller gets the first ones.
      {Form::UnicodeBits, 2, std::vector<uint64_t>(32, 9), 0, 32, {9, 9}},
      // A failed read still replaces the array: what the server stored, zero elsewhere.
      {Form::Ansi32, 4, {5}, 0x01808301, 4, {5, 0, 0, 0}},
      {Form::Ansi64, 4, {5, 0xFFFFFFFF}, -1, 4, {5, 0xFFFFFFFF, 0, 0}},
      {Form::Unicode, 3, {}, 0x01800002, 3, {0, 0, 0}},
      {Form::UnicodeBits, 2, {8}, -5, 32, {8, 0}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << nameOf(row.form) << ", dwLength " << row.dwLength);
    // The server fills as many elements as it is told, up to what the buffer lent must hold.
    const bool staged =
        row.form == Form::Ansi64 || (row.form == Form::UnicodeBits && row.dwLength != 0);
    scriptRead(row.form, staged ? row.countSent : row.dwLength, row.served, row.result);
    std::vector<uint64_t> values = {11, 12, 13, 14, 15, 16};  // discarded by every read
    uint32_t address = 0;
    EXPECT_EQ(read(row.form, row.dwLength, u"D100", values, address), row.result);
    EXPECT_EQ(values, row.expected);
    EXPECT_EQ(seen.count, row.countSent);
    if (staged) {
      // A buffer of the server's width, room for every element it is told of, zero-filled,
      // always a valid address.
      EXPECT_NE(seen.buffer, 0U);
      EXPECT_NE(seen.buffer, address);
      EXPECT_EQ(seen.elements, std::vector<uint64_t>(row.countSent, 0));
    } else if (row.dwLength == 0) {
      EXPECT_EQ(seen.buffer, 0U);
    } else {
      // The caller's new array itself, zero-filled, is what the server fills.
      EXPECT_EQ(seen.buffer, address);
      EXPECT_EQ(seen.elements, std::vector<uint64_t>(row.dwLength, 0));
    }
  }
}

TEST_F(DeviceBlockTest, WritesSendTheElementsAtTheServersWidth) {
  struct Case {
    Form form;
    std::vector<uint64_t> values;
    uint32_t countSent;
    std::vector<uint64_t> sent;
  };
  std::vector<uint64_t> bitsSent(48, 0);
  bitsSent[0] = 0xA;
  bitsSent[1] = 0xFFFFFFFFFFFFFFFF;
  bitsSent[2] = 3;
  const std::vector<Case> cases = {
      {Form::Ansi32, {1, 0xFFFFFFFF, 0x80000000}, 3, {1, 0xFFFFFFFF, 0x80000000}},
      // Narrowing keeps the low 32 bits, unchecked: 4294967296 goes as 0.
      {Form::Ansi64,
       {4294967296, 0xFFFFFFFF, 0x123456789, 0xFFFFFFFF00000001},
       4,
       {0, 0xFFFFFFFF, 0x23456789, 1}},
      {Form::Ansi64, {}, 0, {}},
      {Form::Unicode, {0xA, 0xFFFFFFFFFFFFFFFF, 3}, 3, {0xA, 0xFFFFFFFFFFFFFFFF, 3}},
      // Bit devices: 16 elements per caller's element, the caller's first and the tail zero.
      {Form::UnicodeBits, {0xA, 0xFFFFFFFFFFFFFFFF, 3}, 48, bitsSent},
      {Form::Unicode, {}, 0, {}},
      {Form::UnicodeBits, {}, 0, {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message()
                 << nameOf(row.form) << ", " << row.values.size() << " elements");
    for (int32_t result : {0, -7}) {
      scriptWrite(row.form, result);
      uint32_t address = 0;
      EXPECT_EQ(write(row.form, u"D100", row.values, address), result);
      EXPECT_EQ(seen.count, row.countSent);
      EXPECT_EQ(seen.elements, row.sent);
      EXPECT_NE(seen.buffer, 0U);
      // Only the 32-bit write lends the caller's memory; the others copy into a staging buffer.
      EXPECT_EQ(seen.buffer == address, row.form == Form::Ansi32);
    }
  }
}

// A bit write's staging buffer is zero after the caller's elements whatever its memory held
// before: here the memory of the bit read just before it, whose server filled every element it
// was told of with ones (the heap hands a block of the same size back).
TEST_F(DeviceBlockTest, ABitWritesTailIsZeroWhateverItsMemoryHeld) {
  unicode->on(ESDeviceBlockW::ReadDirect,
              [](uint32_t count, const char16_t* /*device*/, uint64_t* buffer) {
                std::fill(buffer, buffer + count, ~uint64_t{0});
                return 0;
              });
  scriptWrite(Form::UnicodeBits, 0);
  std::vector<uint64_t> expected(48, 0);
  expected[0] = 1;
  expected[1] = 2;
  expected[2] = 3;
  for (int round = 0; round < 3; ++round) {
    std::vector<uint64_t> values;
    ASSERT_EQ(blockW->ReadDirect(3, u"M0", values, true), 0);
    ASSERT_EQ(blockW->WriteDirect(u"M0", {1, 2, 3}, true), 0);
    EXPECT_EQ(seen.count, 48U);
    EXPECT_EQ(seen.elements, expected) << "round " << round;
  }
}

TEST_F(DeviceBlockTest, DeviceNamesGoAsTheirTextKindUnchanged) {
  struct Case {
    String name;
    std::vector<uint8_t> ansi;     // with its NUL
    std::vector<uint8_t> unicode;  // little-endian units, with the NUL
  };
  const std::vector<Case> cases = {
      {u"D100", {'D', '1', '0', '0', 0}, {'D', 0, '1', 0, '0', 0, '0', 0, 0, 0}},
      {u"", {0}, {0, 0}},
      // ANSI through code page 1252: é is 0xE9, a character it lacks becomes '?'.
      {u"D\u00E9\u4E2D", {'D', 0xE9, '?', 0}, {'D', 0, 0xE9, 0, 0x2D, 0x4E, 0, 0}},
      {u"%s\\M%", {'%', 's', '\\', 'M', '%', 0}, {'%', 0, 's', 0, '\\', 0, 'M', 0, '%', 0, 0, 0}},
      {u"U3\\G10",
       {'U', '3', '\\', 'G', '1', '0', 0},
       {'U', 0, '3', 0, '\\', 0, 'G', 0, '1', 0, '0', 0, 0, 0}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::Message() << "name of " << row.name.size() << " units");
    for (Form form : {Form::Ansi32, Form::Ansi64, Form::Unicode, Form::UnicodeBits}) {
      const bool isAnsi = form == Form::Ansi32 || form == Form::Ansi64;
      scriptRead(form, 1, {}, 0);
      std::vector<uint64_t> values;
      uint32_t address = 0;
      read(form, 1, row.name, values, address);
      EXPECT_EQ(seen.device, isAnsi ? row.ansi : row.unicode) << nameOf(form) << " read";
      scriptWrite(form, 0);
      write(form, row.name, {1}, address);
      EXPECT_EQ(seen.device, isAnsi ? row.ansi : row.unicode) << nameOf(form) << " write";
    }
  }
  // UTF-16 text goes unit for unit, characters outside any code page included.
  scriptWrite(Form::Unicode, 0);
  uint32_t address = 0;
  write(Form::Unicode, u"D\u4E2D\U0001F600", {1}, address);
  EXPECT_EQ(seen.device, (std::vector<uint8_t>{'D', 0, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
}

TEST_F(DeviceBlockTest, DeviceNamesGoAsShiftJisUnderCodePage932) {
  const fake::ScopedThreadCodePage codePage(932);
  const auto bytes = [](const std::string& text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
  };
  struct Case {
    String name;
    std::vector<uint8_t> ansi;  // with its NUL
  };
  const std::vector<Case> cases = {
      {u"D100", bytes("D100")},
      {u"U3\\G10" + fake::sjis::kMixedText, bytes("U3\\G10" + fake::sjis::kMixed)},
      // Characters that code page 932 lacks, with no best fit: WAVE DASH, MINUS SIGN, YEN.
      {u"D\u301C\u2212\u00A5", bytes("D???")},
  };
  for (const auto& row : cases) {
    for (Form form : {Form::Ansi32, Form::Ansi64}) {
      scriptRead(form, 1, {}, 0);
      std::vector<uint64_t> values;
      uint32_t address = 0;
      read(form, 1, row.name, values, address);
      EXPECT_EQ(seen.device, row.ansi) << nameOf(form) << " read";
      scriptWrite(form, 0);
      write(form, row.name, {1}, address);
      EXPECT_EQ(seen.device, row.ansi) << nameOf(form) << " write";
    }
  }
}

TEST_F(DeviceBlockTest, RefusalsReachNoServerAndLeaveTheCallersArray) {
  const std::vector<uint64_t> before = {1, 2, 3};
  auto expectUntouched = [&](const std::vector<uint64_t>& values) {
    EXPECT_EQ(values, before);
    EXPECT_EQ(serverCalls(), 0U);
  };
  // Lengths whose array can never be allocated; for bit devices the count x 16 overflows.
  struct Refusal {
    Form form;
    uint32_t tooLong;
    const char* message;
  };
  const Refusal refusals[] = {
      {Form::Ansi32, 0xFFFFFFFF,
       "MRVDeviceBlock::ReadDirect: dwLength 4294967295 cannot be allocated (more elements than "
       "one buffer can hold)"},
      {Form::Ansi64, 0xFFFFFFFF,
       "MRVDeviceBlock::ReadDirect: dwLength 4294967295 cannot be allocated (more elements than "
       "one buffer can hold)"},
      {Form::Unicode, 0xFFFFFFFF,
       "MRVDeviceBlockW::ReadDirect: dwLength 4294967295 cannot be allocated (more elements than "
       "one buffer can hold)"},
      {Form::UnicodeBits, 0x10000000,
       "MRVDeviceBlockW::ReadDirect: dwLength 268435456 cannot be allocated (times 16 it does "
       "not fit in 32 bits)"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(nameOf(refusal.form));
    uint32_t address = 0;
    std::vector<uint64_t> values = before;
    EXPECT_THROW_MSG(read(refusal.form, refusal.tooLong, u"D0", values, address), std::bad_alloc,
                     refusal.message);
    expectUntouched(values);
  }
  {
    uint32_t address = 0;
    EXPECT_THROW_MSG(write(Form::Ansi32, u"D0", {}, address), std::out_of_range,
                     "MRVDeviceBlock::WriteDirect: arrayValue is empty");
    EXPECT_EQ(serverCalls(), 0U);
  }
  {
    // A name that the code page refuses stops both ANSI forms before the caller's array.
    seams::ScopedCodePageRefusal refusal;
    for (Form form : {Form::Ansi32, Form::Ansi64}) {
      uint32_t address = 0;
      std::vector<uint64_t> values = before;
      EXPECT_THROW_MSG(read(form, 2, u"D0", values, address), std::invalid_argument,
                       "MRVDeviceBlock::ReadDirect: strDevice cannot be converted through the ANSI "
                       "code page");
      EXPECT_THROW(write(form, u"D0", before, address), std::invalid_argument);
      expectUntouched(values);
    }
  }
  block->Dispose();
  blockW->Dispose();
  for (Form form : {Form::Ansi32, Form::Ansi64, Form::Unicode, Form::UnicodeBits}) {
    uint32_t address = 0;
    std::vector<uint64_t> values = before;
    EXPECT_THROW(read(form, 2, u"D0", values, address), ObjectReleasedError);
    EXPECT_THROW(write(form, u"D0", before, address), ObjectReleasedError);
    expectUntouched(values);
  }
  EXPECT_EQ(ansi->releases(), 1U);
  EXPECT_EQ(unicode->releases(), 1U);
}

TEST_F(DeviceBlockTest, RunningOutOfMemoryHalfWayLeavesWhatTheOrderOfStepsSays) {
  {
    // The 64-bit read replaces the caller's array first; then its staging buffer fails.
    std::vector<uint64_t> values = {1, 2, 3};
    seams::ScopedAllocationFailure failure(2);
    EXPECT_THROW(block->ReadDirect(4, u"D0", values), std::bad_alloc);
    EXPECT_EQ(values, std::vector<uint64_t>(4, 0));
  }
  {
    // So does the bit-device read, whose staging buffer has room for every point it asks for.
    std::vector<uint64_t> values = {1, 2, 3};
    seams::ScopedAllocationFailure failure(2);
    EXPECT_THROW(blockW->ReadDirect(4, u"M0", values, true), std::bad_alloc);
    EXPECT_EQ(values, std::vector<uint64_t>(4, 0));
  }
  {
    // The in-place reads have one allocation, the caller's new array: the old one stays.
    std::vector<uint32_t> narrow = {1, 2, 3};
    std::vector<uint64_t> wide = {1, 2, 3};
    seams::ScopedAllocationFailure failure(1);
    EXPECT_THROW(block->ReadDirect(4, u"D0", narrow), std::bad_alloc);
    EXPECT_THROW(blockW->ReadDirect(4, u"D0", wide, false), std::bad_alloc);
    EXPECT_EQ(narrow, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(wide, (std::vector<uint64_t>{1, 2, 3}));
  }
  {
    seams::ScopedAllocationFailure failure(1);
    EXPECT_THROW(block->WriteDirect(u"D0", std::vector<uint64_t>{1}), std::bad_alloc);
    EXPECT_THROW(blockW->WriteDirect(u"D0", std::vector<uint64_t>{1}, false), std::bad_alloc);
  }
  EXPECT_EQ(serverCalls(), 0U);
}

}  // namespace
}  // namespace Morvane
