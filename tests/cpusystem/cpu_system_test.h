// The fixture of the CPU system tests: a fake of the wrapper's interface, registered, and a
// wrapper created through it.
#pragma once

#include <morvane/cpu_system.h>
#include <morvane/cpu_system_w.h>

#include <memory>
#include <type_traits>

#include "fake/server_test.h"

namespace Morvane::test {

template <class Wrapper, class Interface>
class CpuSystemTest : public fake::ServerTest {
 protected:
  void SetUp() override {
    server = &install<Interface>();
    if constexpr (std::is_same_v<Wrapper, MRVCpuSystem>) {
      ASSERT_EQ(MRVCpuSystem::CreateCpuSystem(cpu), 0);
    } else {
      ASSERT_EQ(MRVCpuSystemW::CreateCpuSystemW(cpu), 0);
    }
  }

  fake::FakeServer<Interface>* server = nullptr;
  std::unique_ptr<Wrapper> cpu;
};

using AnsiCpuSystemTest = CpuSystemTest<MRVCpuSystem, interfaces::ESCpuSystem>;
using UnicodeCpuSystemTest = CpuSystemTest<MRVCpuSystemW, interfaces::ESCpuSystemW>;

}  // namespace Morvane::test
