// MRVSpecialUnitW against the recording fake: the bytes and variables lent to the server, the
// answer array, and the two calls that the library answers itself.
#include <morvane/errors.h>
#include <morvane/special_unit_w.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake/server_test.h"
#include "fake/throw_message.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using interfaces::ESSpecialUnitW;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr auto kFailure = static_cast<int32_t>(0x80004005U);

class SpecialUnitTest : public fake::ServerTest {
 protected:
  void SetUp() override {
    server = &install<ESSpecialUnitW>();
    ASSERT_EQ(MRVSpecialUnitW::CreateSpecialUnitW(unit), 0);
  }

  fake::FakeServer<ESSpecialUnitW>* server = nullptr;
  std::unique_ptr<MRVSpecialUnitW> unit;
};

TEST_F(SpecialUnitTest, GetLastErrorPassesTheServersValueThrough) {
  for (int32_t value : {0, 1, -1, kMin, kMax, 0xC059}) {
    server->returns(ESSpecialUnitW::GetLastError, value);
    EXPECT_EQ(unit->GetLastError(), value);
  }
  EXPECT_EQ(server->callsOf(ESSpecialUnitW::GetLastError).at(0).arguments, std::vector<uint32_t>{});
}

TEST_F(SpecialUnitTest, SetSLMPDataLendsTheCallersBytesForTheCall) {
  std::vector<uint8_t> longRequest(960);
  for (std::size_t i = 0; i < longRequest.size(); ++i) {
    longRequest[i] = static_cast<uint8_t>(i * 7);
  }
  const std::vector<std::vector<uint8_t>> requests = {
      {0x00}, {0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0C, 0x00}, longRequest};
  const int32_t results[] = {0, kFailure, 0xC059};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::vector<uint8_t>& request = requests[i];
    server->on(ESSpecialUnitW::SetSLMPData, [&](int32_t count, const uint8_t* bytes) {
      server->keep(fake::bytesAt(bytes, static_cast<std::size_t>(count)));
      return results[i];
    });
    EXPECT_EQ(unit->SetSLMPData(request), results[i]);

    const auto call = server->calls().back();
    EXPECT_EQ(call.arguments, (std::vector<uint32_t>{static_cast<uint32_t>(request.size()),
                                                     fake::asWord(request.data())}));
    EXPECT_EQ(call.kept.at(0), request);
  }
}

TEST_F(SpecialUnitTest, SetSLMPDataWithNoBytesReturnsMinusOneWithoutTheServer) {
  EXPECT_EQ(unit->SetSLMPData({}), -1);
  EXPECT_TRUE(server->calls().empty());
}

TEST_F(SpecialUnitTest, SLMPCommandSendRecievePassesTheFourNumbersUnchangedAndInOrder) {
  struct Case {
    int32_t networkNumber, stationNumber, ioNumber, bufSize, result;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {-1, -2, -3, -4, kFailure},
      {kMin, kMax, 0x3E0, 4096, 0xC059},
      {1, 0xFF, 0x3FF, kMin, -1},
  };
  for (const Case& c : cases) {
    server->returns(ESSpecialUnitW::SLMPCommandSendRecieve, c.result);
    EXPECT_EQ(unit->SLMPCommandSendRecieve(c.networkNumber, c.stationNumber, c.ioNumber, c.bufSize),
              c.result);
    EXPECT_EQ(server->calls().back().arguments,
              (std::vector<uint32_t>{fake::asWord(c.networkNumber), fake::asWord(c.stationNumber),
                                     fake::asWord(c.ioNumber), fake::asWord(c.bufSize)}));
  }
}

TEST_F(SpecialUnitTest, GetSLMPSizeLendsTheCallersVariableAndNeverWritesItItself) {
  struct Case {
    std::optional<int32_t> written{};
    int32_t result{};
    int32_t expected{};
  };
  const Case cases[] = {{27, 0, 27}, {0, 0, 0}, {-5, kFailure, -5}, {std::nullopt, kFailure, 99}};
  for (const Case& c : cases) {
    int32_t size = 99;
    server->on(ESSpecialUnitW::GetSLMPSize, [&](int32_t* target) {
      if (c.written) *target = *c.written;
      return c.result;
    });
    EXPECT_EQ(unit->GetSLMPSize(size), c.result);
    EXPECT_EQ(size, c.expected);
    EXPECT_EQ(server->calls().back().arguments, std::vector<uint32_t>{fake::asWord(&size)});
  }
}

TEST_F(SpecialUnitTest, GetSLMPDataHandsTheServerAZeroFilledArrayOfTheSizeOnEntry) {
  struct Case {
    int32_t size;              // on entry
    std::size_t bytesWritten;  // by the server, from 0xA1 upwards
    int32_t sizeWritten;       // by the server into size
    int32_t offsetWritten;     // by the server into offset
    int32_t result;
  };
  const Case cases[] = {
      {5, 3, 3, 5, 0},         // part of the buffer: the rest stays 0
      {5, 0, 0, 2, kFailure},  // a failed call leaves the zero-filled array
      {1, 1, 1, 3, 0},
      {4, 4, 9, -1, 0},  // a size larger than the array changes nothing in its length
  };
  for (const Case& c : cases) {
    int32_t offset = 2;
    int32_t size = c.size;
    std::vector<uint8_t> slmpData(9, 0xEE);
    server->on(ESSpecialUnitW::GetSLMPData,
               [&](int32_t* atOffset, int32_t* atSize, uint8_t* buffer) {
                 server->keep(fake::bytesAt(buffer, static_cast<std::size_t>(*atSize)));
                 server->keep({static_cast<uint8_t>(*atOffset)});
                 for (std::size_t i = 0; i < c.bytesWritten; ++i)
                   buffer[i] = static_cast<uint8_t>(0xA1 + i);
                 *atSize = c.sizeWritten;
                 *atOffset = c.offsetWritten;
                 return c.result;
               });
    EXPECT_EQ(unit->GetSLMPData(offset, size, slmpData), c.result);

    const auto call = server->calls().back();
    EXPECT_EQ(call.arguments, (std::vector<uint32_t>{fake::asWord(&offset), fake::asWord(&size),
                                                     fake::asWord(slmpData.data())}));
    EXPECT_EQ(call.kept.at(0), std::vector<uint8_t>(static_cast<std::size_t>(c.size), 0));
    EXPECT_EQ(call.kept.at(1), std::vector<uint8_t>{2});

    std::vector<uint8_t> expected(static_cast<std::size_t>(c.size), 0);
    for (std::size_t i = 0; i < c.bytesWritten; ++i) expected[i] = static_cast<uint8_t>(0xA1 + i);
    EXPECT_EQ(slmpData, expected) << "size " << c.size;
    EXPECT_EQ(size, c.sizeWritten);
    EXPECT_EQ(offset, c.offsetWritten);
  }
}

TEST_F(SpecialUnitTest, GetSLMPDataOfSizeZeroLeavesANewEmptyArrayAndReturnsMinusOne) {
  int32_t offset = 7;
  int32_t size = 0;
  std::vector<uint8_t> slmpData = {1, 2, 3};
  EXPECT_EQ(unit->GetSLMPData(offset, size, slmpData), -1);
  EXPECT_TRUE(slmpData.empty());
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(server->calls().empty());
}

TEST_F(SpecialUnitTest, GetSLMPDataRefusesANegativeSizeAndKeepsTheCallersArray) {
  for (int32_t negative : {-1, -5, kMin}) {
    int32_t offset = 7;
    int32_t size = negative;
    std::vector<uint8_t> slmpData = {1, 2, 3};
    EXPECT_THROW_MSG(
        unit->GetSLMPData(offset, size, slmpData), std::length_error,
        "MRVSpecialUnitW::GetSLMPData: size is negative (" + std::to_string(negative) + ")");
    EXPECT_EQ(slmpData, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(size, negative);
  }
  EXPECT_TRUE(server->calls().empty());
}

TEST_F(SpecialUnitTest, OneExchangeInTheUsualOrderThenDisposeReleasesOnce) {
  // A server object that keeps the request and answers with its bytes reversed.
  std::vector<uint8_t> stored;
  std::vector<uint8_t> answer;
  server->on(ESSpecialUnitW::SetSLMPData, [&](int32_t count, const uint8_t* bytes) {
    stored = fake::bytesAt(bytes, static_cast<std::size_t>(count));
    return 0;
  });
  server->on(ESSpecialUnitW::SLMPCommandSendRecieve, [&](int32_t, int32_t, int32_t, int32_t) {
    answer.assign(stored.rbegin(), stored.rend());
    return 0;
  });
  server->on(ESSpecialUnitW::GetSLMPSize, [&](int32_t* size) {
    *size = static_cast<int32_t>(answer.size());
    return 0;
  });
  server->on(ESSpecialUnitW::GetSLMPData, [&](int32_t* offset, int32_t* size, uint8_t* buffer) {
    const auto count = std::min(static_cast<std::size_t>(*size), answer.size());
    std::memcpy(buffer, answer.data(), count);
    *offset += static_cast<int32_t>(count);
    return 0;
  });

  ASSERT_EQ(unit->SetSLMPData({0x01, 0x02, 0x03, 0x04}), 0);
  ASSERT_EQ(unit->SLMPCommandSendRecieve(0, 0xFF, 0x3FF, 4096), 0);
  int32_t size = 0;
  ASSERT_EQ(unit->GetSLMPSize(size), 0);
  int32_t offset = 0;
  std::vector<uint8_t> slmpData;
  ASSERT_EQ(unit->GetSLMPData(offset, size, slmpData), 0);
  EXPECT_EQ(slmpData, (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(offset, 4);

  unit->Dispose();
  unit.reset();
  EXPECT_EQ(server->slotsCalled(), (std::vector<std::size_t>{26, 14, 24, 23, 2}));
  EXPECT_EQ(server->releases(), 1U);
  EXPECT_EQ(server->references(), 0);
}

TEST_F(SpecialUnitTest, OperationsOnAReleasedUnitRaiseAndKeepTheCallersData) {
  unit->Dispose();
  int32_t offset = 1;
  int32_t size = 3;
  std::vector<uint8_t> slmpData = {9, 9};
  EXPECT_THROW(unit->GetLastError(), ObjectReleasedError);
  EXPECT_THROW(unit->SetSLMPData({1}), ObjectReleasedError);
  EXPECT_THROW(unit->SLMPCommandSendRecieve(0, 0, 0, 0), ObjectReleasedError);
  EXPECT_THROW(unit->GetSLMPSize(size), ObjectReleasedError);
  EXPECT_THROW(unit->GetSLMPData(offset, size, slmpData), ObjectReleasedError);
  EXPECT_EQ(slmpData, (std::vector<uint8_t>{9, 9}));
  EXPECT_EQ(size, 3);
  // The released object is reported before the -1 of a request with no bytes or of a zero size.
  int32_t noSize = 0;
  EXPECT_THROW(unit->SetSLMPData({}), ObjectReleasedError);
  EXPECT_THROW(unit->GetSLMPData(offset, noSize, slmpData), ObjectReleasedError);
  EXPECT_EQ(slmpData, (std::vector<uint8_t>{9, 9}));
  EXPECT_EQ(server->slotsCalled(), std::vector<std::size_t>{2});
}

TEST_F(SpecialUnitTest, GetSLMPDataThatCannotMakeItsArrayLeavesTheCallersArray) {
  int32_t offset = 2;
  int32_t size = 5;
  std::vector<uint8_t> slmpData = {7, 8};
  seams::ScopedAllocationFailure failure(1);
  // The heap's refusal is named like the library's own.
  EXPECT_THROW_MSG(
      unit->GetSLMPData(offset, size, slmpData), std::bad_alloc,
      "MRVSpecialUnitW::GetSLMPData: size 5 cannot be allocated (the heap refused it)");
  EXPECT_EQ(slmpData, (std::vector<uint8_t>{7, 8}));
  EXPECT_EQ(size, 5);
  EXPECT_TRUE(server->calls().empty());
}

}  // namespace
}  // namespace Morvane
