// The fixture of the CPU system tests: a fake of the wrapper's interface, registered, and a
// wrapper created through it.
#pragma once

#include <morvane/cpu_system.h>
#include <morvane/cpu_system_w.h>

#include <memory>

#include "fake/classes.h"
#include "fake/server_test.h"

namespace Morvane::test {

template <class Wrapper>
class CpuSystemTest : public fake::ServerTest {
 protected:
  using Interface = typename fake::ClassOf<Wrapper>::Interface;

  void SetUp() override {
    server = &install<Interface>();
    ASSERT_EQ(fake::ClassOf<Wrapper>::create(cpu), 0);
  }

  fake::FakeServer<Interface>* server = nullptr;
  std::unique_ptr<Wrapper> cpu;
};

using AnsiCpuSystemTest = CpuSystemTest<MRVCpuSystem>;
using UnicodeCpuSystemTest = CpuSystemTest<MRVCpuSystemW>;

}  // namespace Morvane::test
