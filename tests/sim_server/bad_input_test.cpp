// Bad input to the simulated server: each gets its own code from the simulator's table and
// changes no memory.
#include "sim_server/plant_test.h"

namespace Morvane::simtest {
namespace {

using sim::Series;

class BadInput : public PlantTest {
 protected:
  BadInput()
      : communication_(openTo(MRVCommunicationW::CreateCommunicationW, cpuOf(Series::IQR))),
        block_(attachedTo(MRVDeviceBlockW::CreateDeviceBlockW, *communication_)) {}

  std::vector<uint64_t> read(uint32_t count, const String& device, bool bits = false) {
    std::vector<uint64_t> values;
    EXPECT_EQ(block_->ReadDirect(count, device, values, bits), 0);
    return values;
  }

  std::unique_ptr<MRVCommunicationW> communication_;
  std::unique_ptr<MRVDeviceBlockW> block_;
};

uint32_t sizeOf(const sim::CpuDescription& cpu, sim::DeviceCode code) {
  const auto size = cpu.deviceSizes.find(code);
  return size != cpu.deviceSizes.end() ? size->second : sim::deviceInfo(code).defaultSize;
}

String name(sim::DeviceCode code, uint32_t start) {
  return u16(sim::formatDeviceName({code, start}));
}

TEST_F(BadInput, UnknownDevicesAndRangesPastTheEndAreRefusedAndWriteNothing) {
  const uint32_t words = sizeOf(cpuOf(Series::IQR), sim::DeviceCode::D);
  const uint32_t points = sizeOf(cpuOf(Series::IQR), sim::DeviceCode::M);
  ASSERT_EQ(block_->WriteDirect(name(sim::DeviceCode::D, words - 2), {0x11, 0x22}, false), 0);
  ASSERT_EQ(block_->WriteDirect(name(sim::DeviceCode::M, points - 16), {0xFFFF}, true), 0);

  struct Case {
    String device;
    std::vector<uint64_t> values;
    bool bits;
    int32_t expected;
  };
  const Case cases[] = {
      {u"Q0", {1}, false, sim::result::unknownDevice},
      {u"D", {1}, false, sim::result::unknownDevice},
      {u"X1G", {1}, true, sim::result::unknownDevice},
      {u"D1A", {1}, false, sim::result::unknownDevice},
      {name(sim::DeviceCode::D, words - 2), {1, 2, 3}, false, sim::result::outOfRange},
      {name(sim::DeviceCode::D, words), {1}, false, sim::result::outOfRange},
      {name(sim::DeviceCode::M, points - 16), {0, 0}, true, sim::result::outOfRange},
  };
  for (const auto& bad : cases) {
    EXPECT_EQ(block_->WriteDirect(bad.device, bad.values, bad.bits), bad.expected);
    std::vector<uint64_t> values{99};
    EXPECT_EQ(
        block_->ReadDirect(static_cast<uint32_t>(bad.values.size()), bad.device, values, bad.bits),
        bad.expected);
    EXPECT_EQ(values, std::vector<uint64_t>(bad.values.size(), 0))
        << "a refused read fills nothing";
  }
  EXPECT_EQ(read(2, name(sim::DeviceCode::D, words - 2)), (std::vector<uint64_t>{0x11, 0x22}));
  EXPECT_EQ(read(1, name(sim::DeviceCode::M, points - 16), true), (std::vector<uint64_t>{0xFFFF}));
}

TEST_F(BadInput, ARandomReadWithOneBadNameReadsNothing) {
  auto random = attachedTo(MRVDeviceRandomW::CreateDeviceRandomW, *communication_);
  std::vector<uint16_t> bits, words;
  std::vector<uint32_t> dwords;
  std::vector<uint64_t> qwords;
  EXPECT_EQ(random->ReadDirect({u"M0"}, {u"D0", u"Q9"}, {}, {}, ErrCheckFlag::SET_ERR, bits, words,
                               dwords, qwords),
            sim::result::unknownDevice);
  EXPECT_EQ(bits, std::vector<uint16_t>{0});
  EXPECT_EQ(words, (std::vector<uint16_t>{0, 0}));
  // An absent entry reaches the server as a list one name short.
  EXPECT_NE(random->ReadWordDirect({u"D0", std::nullopt}, ErrCheckFlag::SET_ERR, words), 0);
}

TEST_F(BadInput, OperationsBeforeOpenOrAttachAndOpensOfNoCpuGetTheirCodes) {
  ECMOPEN nowhere;
  nowhere.lpszHostAddress = std::vector<uint8_t>{10, 99, 99, 99};
  auto communication = create(MRVCommunicationW::CreateCommunicationW);
  EXPECT_EQ(communication->Open(nowhere), sim::result::noCpuAtHost);

  auto unattached = create(MRVDeviceBlockW::CreateDeviceBlockW);
  std::vector<uint64_t> values;
  EXPECT_EQ(unattached->ReadDirect(1, u"D0", values, false), sim::result::notAttached);
  EXPECT_EQ(unattached->Detach(), sim::result::notAttached);

  const auto before = read(1, u"D0");
  auto notOpen = attachedTo(MRVDeviceBlockW::CreateDeviceBlockW, *communication);
  EXPECT_EQ(notOpen->WriteDirect(u"D0", {before[0] + 1}, false), sim::result::notOpen);
  EXPECT_EQ(communication->Close(), sim::result::notOpen);
  EXPECT_EQ(read(1, u"D0"), before) << "nothing was written";

  auto cpuSystem = create(MRVCpuSystemW::CreateCpuSystemW);
  String cpuName = u"kept";
  EXPECT_EQ(cpuSystem->CheckCPUType(cpuName), sim::result::notAttached);
  EXPECT_EQ(cpuName, String());
}

}  // namespace
}  // namespace Morvane::simtest
