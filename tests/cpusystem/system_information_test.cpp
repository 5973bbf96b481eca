// Raw system information through MRVCpuSystemW, and the slot-table read: request bytes, the
// access wait, the size and data fetches, and the failures of each step.
#include <morvane/cpu_system_w.h>
#include <morvane/errors.h>

#include <new>
#include <stdexcept>
#include <string>

#include "answer_builder.h"
#include "cpu_system_test.h"
#include "cpusystem/slot_table.h"
#include "cpusystem/system_information.h"
#include "fake/throw_message.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using interfaces::ESCpuSystemW;

using SystemInformation = test::UnicodeCpuSystemTest;

// A record is eight little-endian words: number, offset, size, option information and four option
// data words. A default record is zero except for a read size of 0xFFFF, seen as the two 0xFF
// bytes at offset 4.
TEST_F(SystemInformation, RequestRecordsCarryEveryFieldInOrder) {
  SYSTEMINFORMATION second;
  // The values differ from byte to byte, so swapped fields or a wrong byte order would show. 0x335
  // becomes 35 03 and the last option word 0xFFEE becomes EE FF.
  second.systemInformationNo = 0x335;
  second.readOffset = 0x0102;
  second.readSize = 0x0304;
  second.optionInformation = 0x0506;
  second.optionData = {0x0708, 0x090A, 0x0B0C, 0xFFEE};
  struct Case {
    std::vector<SYSTEMINFORMATION> requests;
    std::vector<uint8_t> bytes;
  };
  const std::vector<uint8_t> defaults = {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> both = defaults;
  both.insert(both.end(), {0x35, 0x03, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0A, 0x09,
                           0x0C, 0x0B, 0xEE, 0xFF});
  const Case cases[] = {{{}, {}}, {{SYSTEMINFORMATION{}}, defaults}, {{{}, second}, both}};
  for (const auto& c : cases) {
    int32_t count = -1;
    const uint8_t* address = nullptr;
    std::vector<uint8_t> seen;
    server->on(ESCpuSystemW::ReadSystemInformation, [&](int32_t n, const uint8_t* records) {
      count = n;
      address = records;
      // Copies the records during the call, since the lent memory need not outlive it. The saved
      // address is only compared with null afterwards.
      seen = fake::bytesAt(records, 16 * static_cast<std::size_t>(n));
      return 0x1234;
    });
    EXPECT_EQ(cpu->ReadSystemInformation(c.requests), 0x1234);
    EXPECT_EQ(count, static_cast<int32_t>(c.requests.size()));
    // An empty vector may have a null data pointer, so the method has to lend some valid address
    // even when the count is 0.
    EXPECT_NE(address, nullptr) << "also for no requests";
    EXPECT_EQ(seen, c.bytes);
  }
}

// Both methods hand the caller's own variable to the server rather than a copy. The size is
// written back even though the first call returns a nonzero code, and that code comes through
// unchanged.
TEST_F(SystemInformation, SizeAndDataLendTheCallersVariablesAndArray) {
  int32_t size = 7;
  server->on(ESCpuSystemW::GetSystemInformationSize, [&](int32_t* lent) {
    EXPECT_EQ(lent, &size);
    *lent = 5;
    return 3;
  });
  EXPECT_EQ(cpu->GetSystemInformationSize(size), 3);
  EXPECT_EQ(size, 5);

  std::vector<uint8_t> data(8, 0xAA);
  const uint8_t* array = data.data();
  server->on(ESCpuSystemW::GetSystemInformationData, [&](uint8_t* buffer, int32_t* lent) {
    EXPECT_EQ(buffer, array);
    EXPECT_EQ(lent, &size);
    EXPECT_EQ(*lent, 5);
    // Writes at indexes 0 and 4 with 0xAA between them. The final size of 4 neither trims the
    // array nor drops the byte at index 4: the library leaves the array's length and its other
    // bytes as they are.
    buffer[0] = 0x11;
    buffer[4] = 0x55;
    *lent = 4;
    return 0;
  });
  EXPECT_EQ(cpu->GetSystemInformationData(data, size), 0);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x11, 0xAA, 0xAA, 0xAA, 0x55, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(data.data(), array);
  EXPECT_EQ(size, 4);
}

// The server writes straight into the array, so the length is checked first. An empty array is
// refused even for size 0, and a size of 5 is refused for 4 bytes. Neither case reaches the
// server.
TEST_F(SystemInformation, DataRefusesAnArrayTheServerCouldNotWriteSafely) {
  struct Case {
    std::size_t length;
    int32_t size;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, "MRVCpuSystemW::GetSystemInformationData: lpucSystemInformationData is empty"},
      {4, 5,
       "MRVCpuSystemW::GetSystemInformationData: lplSize 5 exceeds the length of "
       "lpucSystemInformationData (4)"}};
  for (const auto& c : cases) {
    std::vector<uint8_t> data(c.length);
    int32_t size = c.size;
    EXPECT_THROW_MSG(cpu->GetSystemInformationData(data, size), std::out_of_range, c.message);
  }
  EXPECT_EQ(server->callsTo(ESCpuSystemW::GetSystemInformationData), 0U);
}

TEST_F(SystemInformation, ReleasedWrapperReachesNoServer) {
  cpu->Dispose();
  std::vector<uint8_t> data(4);
  int32_t size = 4;
  EXPECT_THROW(cpu->ReadSystemInformation({}), ObjectReleasedError);
  EXPECT_THROW(cpu->GetSystemInformationSize(size), ObjectReleasedError);
  EXPECT_THROW(cpu->GetSystemInformationData(data, size), ObjectReleasedError);
  EXPECT_EQ(server->slotsCalled(), std::vector<std::size_t>{2});
  EXPECT_EQ(server->releases(), 1U);
}

// The slot-table read, driven on a fake's interface pointer directly; each case takes a fresh
// fake with `reset`.
class SlotRead : public ::testing::Test {
 protected:
  // Replaces the fake, which drops its scripts and call records. The answer has to be scripted
  // again after this, before the next read.
  void reset() { server = std::make_unique<fake::FakeServer<ESCpuSystemW>>(); }

  // Fetches the interface pointer at each call, so it follows a reset. The two names passed along
  // are the class and method that appear in the exception text.
  int32_t read(IqrSlotInfo& table) {
    return cpusystem::readSlotInformation(server->pointer(),
                                          {"MRVCpuSystemW", "GetSlotInformation"}, table);
  }

  std::unique_ptr<fake::FakeServer<ESCpuSystemW>> server =
      std::make_unique<fake::FakeServer<ESCpuSystemW>>();
};

TEST_F(SlotRead, AsksForTheThreeBlocksThenWaitsThenFetchesSizeAndData) {
  test::SlotAnswer answer;
  answer.slotStatus[1] = 0x8000;
  answer.startIo[1] = 0x20;
  // The first entry has no product number but still takes position 0, so the second one lands at
  // position 1, in line with the status word and start I/O set above.
  answer.products = {{"", "RJ71EN71"}, {"ABCDEFGHIJKLMNOP", "RJ71GF11"}};
  const auto bytes = answer.bytes();
  test::SlotRead seen;
  test::serveSlotAnswer(*server, bytes, seen);
  IqrSlotInfo table;
  EXPECT_EQ(read(table), 0);

  std::vector<uint8_t> expected;
  for (const uint16_t number : std::vector<uint16_t>{0x231, 0x233, 0x335}) {
    // The three records differ in their number only. The rest are the defaults: offset 0, size
    // 0xFFFF and no options.
    test::putWord(expected, number);
    expected.insert(expected.end(), {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  EXPECT_EQ(seen.requests, expected);
  EXPECT_EQ(server->callsOf(ESCpuSystemW::ReadSystemInformation).at(0).arguments.at(0), 3U);
  // The size reported by the size call must be the one passed into the data call.
  EXPECT_EQ(seen.dataSizeOnEntry, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(server->slotsCalled(), (std::vector<std::size_t>{17, 6, 18, 19}));
  EXPECT_TRUE(table.IsSlotActive[1]);
  EXPECT_EQ(table.XyTopNum[1], 0x20);
  EXPECT_EQ(table.UnitName[1], u"RJ71GF11");
  EXPECT_EQ(table.ProductNum[1], u"ABCDEFGHIJKLMNOP");
}

TEST_F(SlotRead, AccessWaitSleepsBeforeEveryPollAndGivesUpAtThe2001stBusyReply) {
  struct Case {
    int busyReplies;
    int32_t result;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2000, 0}, Case{2001, -1}}) {
    reset();
    test::SlotRead seen;
    test::serveSlotAnswer(*server, test::SlotAnswer{}.bytes(), seen);
    std::string events;
    int polls = 0;
    server->on(ESCpuSystemW::IsAccess, [&] {
      events += 'P';
      // The increment happens before the parity test, so the first busy reply is -7, the second 1,
      // and so on. Both signs have to count as busy: a negative reply here is not an error code.
      return polls++ < c.busyReplies ? (polls % 2 == 0 ? 1 : -7) : 0;
    });
    seams::ScopedSleepHook sleeps([&] { events += 'S'; });
    IqrSlotInfo table;
    EXPECT_EQ(read(table), c.result) << c.busyReplies;
    // A read that succeeds needs one more poll than there were busy replies, so 2000 of them give
    // 2001 polls. With 2001 busy replies the limit is reached at the same number of polls, and no
    // size or data call follows.
    const int expectedPolls = c.result == 0 ? c.busyReplies + 1 : 2001;
    std::string expected;
    for (int i = 0; i < expectedPolls; ++i) expected += "SP";
    EXPECT_EQ(events, expected) << c.busyReplies;
    const std::size_t fetches = c.result == 0 ? 1 : 0;
    EXPECT_EQ(server->callsTo(ESCpuSystemW::GetSystemInformationSize), fetches);
    EXPECT_EQ(server->callsTo(ESCpuSystemW::GetSystemInformationData), fetches);
  }
}

TEST_F(SlotRead, ServerCodesEndTheReadAtTheirStepWithTheTableUnchanged) {
  struct Case {
    std::size_t failingSlot;
    std::vector<std::size_t> slots;
  };
  const Case cases[] = {{17, {17}}, {18, {17, 6, 18}}, {19, {17, 6, 18, 19}}};
  for (const auto& c : cases) {
    reset();
    test::SlotAnswer answer;
    answer.slotStatus.assign(65, 0x8000);
    test::SlotRead seen;
    test::serveSlotAnswer(*server, answer.bytes(), seen);
    constexpr auto code = static_cast<int32_t>(0x80A0B0C0U);
    // Each override comes after the full script, so the steps before the failing one still succeed
    // and the slot list shows exactly where the read stopped.
    if (c.failingSlot == 17) server->returns(ESCpuSystemW::ReadSystemInformation, code);
    if (c.failingSlot == 18) server->returns(ESCpuSystemW::GetSystemInformationSize, code);
    if (c.failingSlot == 19) server->returns(ESCpuSystemW::GetSystemInformationData, code);
    seams::ScopedSleepHook sleeps([] {});
    IqrSlotInfo table;
    table.UnitName[2] = u"kept";
    EXPECT_EQ(read(table), code) << c.failingSlot;
    EXPECT_EQ(server->slotsCalled(), c.slots) << c.failingSlot;
    EXPECT_FALSE(table.IsSlotActive[0]);
    EXPECT_EQ(table.UnitName[2], u"kept");
  }
}

// Block counts on both sides of the expected 3 are tried. A decoded answer would have set position
// 0 active and its start I/O to 0, so the false flag and the default 0xFFFE show that nothing was
// written.
TEST_F(SlotRead, MalformedAnswerGivesMinusOneWithTheTableUnchanged) {
  for (uint16_t blocks : std::vector<uint16_t>{2, 4}) {
    reset();
    test::SlotAnswer answer;
    answer.blockCount = blocks;
    answer.slotStatus.assign(65, 0x8000);
    test::SlotRead seen;
    test::serveSlotAnswer(*server, answer.bytes(), seen);
    seams::ScopedSleepHook sleeps([] {});
    IqrSlotInfo table;
    EXPECT_EQ(read(table), -1) << blocks;
    EXPECT_FALSE(table.IsSlotActive[0]);
    EXPECT_EQ(table.XyTopNum[0], 0xFFFE);
  }
}

TEST_F(SlotRead, AnswerSizesThatNoBufferCanHave) {
  // Zero bytes: the data call still comes, and an empty answer is malformed.
  test::SlotRead seen;
  test::serveSlotAnswer(*server, {}, seen);
  seams::ScopedSleepHook sleeps([] {});
  IqrSlotInfo table;
  EXPECT_EQ(read(table), -1);
  EXPECT_EQ(seen.dataSizeOnEntry, 0);

  // A negative size is an allocation that cannot be met; no data call follows.
  reset();
  // The new fake has no script yet, so the answer is served again before the size call is replaced
  // with one that reports -2.
  test::serveSlotAnswer(*server, {}, seen);
  server->on(ESCpuSystemW::GetSystemInformationSize, [](int32_t* size) {
    *size = -2;
    return 0;
  });
  // A try block is used because the message matters too. Catching the base class by reference
  // still gives the text of the type that was thrown.
  try {
    read(table);
    ADD_FAILURE() << "a negative answer size was accepted";
  } catch (const std::bad_alloc& error) {
    EXPECT_STREQ(error.what(),
                 "MRVCpuSystemW::GetSlotInformation: the answer size -2 cannot be "
                 "allocated (it is negative)");
  }
  EXPECT_EQ(server->callsTo(ESCpuSystemW::GetSystemInformationData), 0U);
}

TEST_F(SlotRead, AnswerBufferThatCannotBeMadeRaisesBeforeTheDataCall) {
  test::SlotAnswer answer;
  test::SlotRead seen;
  test::serveSlotAnswer(*server, answer.bytes(), seen);
  seams::ScopedSleepHook sleeps([] {});
  IqrSlotInfo table;
  table.UnitName[2] = u"kept";
  // Armed just before the read, so the second allocation counted is the answer buffer. The size
  // call has been made by then, but the data call must not happen without a buffer to write to.
  seams::ScopedAllocationFailure failure(2);  // the request records are the first
  EXPECT_THROW(read(table), std::bad_alloc);
  EXPECT_EQ(table.UnitName[2], u"kept");
  EXPECT_EQ(server->callsTo(ESCpuSystemW::GetSystemInformationData), 0U);
}

}  // namespace
}  // namespace Morvane
