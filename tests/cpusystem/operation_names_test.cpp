// Operations that share their steps with another operation: every error they raise names the
// public operation that the caller called, never the one whose steps it borrows.
#include <gtest/gtest.h>

#include <morvane/cpu_system.h>
#include <morvane/cpu_system_w.h>
#include <morvane/errors.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "answer_builder.h"
#include "fake/server_test.h"
#include "fake/throw_message.h"
#include "seams/seams.h"

namespace Morvane {
namespace {

using interfaces::ESCpuSystem;
using interfaces::ESCpuSystemW;

class SharedSteps : public fake::ServerTest {
 protected:
  void SetUp() override {
    ansiServer = &install<ESCpuSystem>();
    unicodeServer = &install<ESCpuSystemW>();
    ASSERT_EQ(MRVCpuSystem::CreateCpuSystem(ansi), 0);
    ASSERT_EQ(MRVCpuSystemW::CreateCpuSystemW(unicode), 0);
  }

  // Every ANSI text of the answers is a unit's: its product number in the product table of the
  // ANSI class, its model text in the slot table of the Unicode class.
  void serveAnswersWithText() {
    ansiServer->returns(ESCpuSystem::GetUnitInformation, 0);
    ansiServer->returns(ESCpuSystem::GetSystemConstruction, 0);
    ansiServer->on(ESCpuSystem::GetProductNumberInformation, [](int32_t, int32_t*, uint8_t* table) {
      std::vector<uint8_t> bytes(28, 0);
      test::putWordAt(bytes, 0, 13);  // one entry
      test::putWordAt(bytes, 2, 1);
      test::putWordAt(bytes, 6, 10);
      test::putWordAt(bytes, 10, 0x10);  // a unit's start I/O number
      std::memcpy(bytes.data() + 12, "PN", 2);
      std::memcpy(table, bytes.data(), bytes.size());
      return 0;
    });
    test::SlotAnswer answer;
    answer.slotStatus[1] = 0x8000;
    answer.startIo[1] = 0x10;
    answer.products = {{"", "R04CPU"}, {"", "RJ71GF11"}};
    test::serveSlotAnswer(*unicodeServer, answer.bytes(), seen);
  }

  fake::FakeServer<ESCpuSystem>* ansiServer = nullptr;
  fake::FakeServer<ESCpuSystemW>* unicodeServer = nullptr;
  std::unique_ptr<MRVCpuSystem> ansi;
  std::unique_ptr<MRVCpuSystemW> unicode;
  test::SlotRead seen;
};

struct Caller {
  const char* operation;  // as the message must name it
  const char* argument;   // the first text of the answers that it converts
  std::function<void(MRVCpuSystem&, MRVCpuSystemW&)> call;
};

const Caller kCallers[] = {
    {"MRVCpuSystem::GetProductNumberInformation", "ProductNum",
     [](MRVCpuSystem& cpu, MRVCpuSystemW&) {
       std::vector<ProductNumInfo> infos;
       cpu.GetProductNumberInformation(-1, infos);
     }},
    {"MRVCpuSystem::GetCpuProductNumberInformation", "ProductNum",
     [](MRVCpuSystem& cpu, MRVCpuSystemW&) {
       String productNum;
       cpu.GetCpuProductNumberInformation(productNum);
     }},
    {"MRVCpuSystem::GetUnitProductNumberInformation", "ProductNum",
     [](MRVCpuSystem& cpu, MRVCpuSystemW&) {
       std::vector<ProductNumInfo> infos;
       cpu.GetUnitProductNumberInformation(infos);
     }},
    {"MRVCpuSystem::SearchCCLinkMaster", "ProductNum",
     [](MRVCpuSystem& cpu, MRVCpuSystemW&) {
       std::vector<PlcUnitInfo> units;
       cpu.SearchCCLinkMaster(units);
     }},
    {"MRVCpuSystemW::GetCpuProductNumberInformation", "UnitName",
     [](MRVCpuSystem&, MRVCpuSystemW& cpu) {
       String productNum;
       cpu.GetCpuProductNumberInformation(productNum);
     }},
    {"MRVCpuSystemW::GetUnitProductNumberInformation", "UnitName",
     [](MRVCpuSystem&, MRVCpuSystemW& cpu) {
       std::vector<ProductNumInfo> infos;
       cpu.GetUnitProductNumberInformation(infos);
     }},
    {"MRVCpuSystemW::SearchCCLinkMaster", "UnitName",
     [](MRVCpuSystem&, MRVCpuSystemW& cpu) {
       std::vector<PlcUnitInfo> units;
       cpu.SearchCCLinkMaster(units);
     }},
};

TEST_F(SharedSteps, RefusedTextsNameTheOperationCalled) {
  serveAnswersWithText();
  const seams::ScopedSleepHook noWait([] {});
  const seams::ScopedCodePageRefusal refusal;
  for (const auto& caller : kCallers) {
    EXPECT_THROW_MSG(caller.call(*ansi, *unicode), std::invalid_argument,
                     std::string(caller.operation) + ": " + caller.argument +
                         " cannot be converted through the ANSI code page");
  }
}

TEST_F(SharedSteps, ReleasedObjectsNameTheOperationCalled) {
  ansi->Dispose();
  unicode->Dispose();
  for (const auto& caller : kCallers) {
    EXPECT_THROW_MSG(caller.call(*ansi, *unicode), ObjectReleasedError,
                     std::string(caller.operation) + ": the object has been disposed");
  }
}

}  // namespace
}  // namespace Morvane
