// The built-in plant: three CPUs of the three series on one Ethernet, the IQR CPU also on USB,
// each with network masters and plain units on its base, labels, comments and preset memory.
#include "morvane/sim/plant.h"

namespace Morvane::sim {

namespace {
// Builds the default plant description: one function fills in each CPU with its identity,
// addresses, units, preset memory and, for two of them, tick rules, and defaultDescription()
// gathers the three in a fixed order. The units are made through this helper, which passes true as
// the last field for each of them.
UnitDescription unit(int32_t slot, std::string model, uint16_t startIo, std::string product,
                     std::string serial) {
  return {slot, std::move(model), startIo, std::move(product), std::move(serial), true};
}

CpuDescription iqrCpu() {
  CpuDescription cpu;
  cpu.id = "iqr";
  cpu.series = Series::IQR;
  cpu.model = "R16SIMCPU";
  // This is the code the CPU type catalogue lists for the same model name, so the two lines must
  // change together.
  cpu.cpuType = 0x1001;
  // The address differs for each of the three CPUs, because a TCP or UDP connection finds its CPU
  // by host address alone.
  cpu.ipAddress = std::array<uint8_t, 4>{192, 168, 3, 39};
  // A first byte of 0x02 marks a locally administered unicast address, which no manufacturer
  // assigns.
  cpu.macAddress = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  // The other two CPU functions leave this field alone; a USB connection passes no address to
  // choose by.
  cpu.usb = true;
  cpu.label = "LINE-A";
  cpu.comment = "Press line A";
  cpu.productNumber = "R16S000000000001";
  // Start addresses step by 0x20 a slot, so slot 3 begins at 3 * 0x20 = 0x60.
  cpu.units = {
      unit(0, "RJ71GF11", 0x0000, "G11R000000000001", "S1R0001"),
      unit(1, "RJ61BT11", 0x0020, "B11R000000000002", "S1R0002"),
      unit(2, "RJ71EN71 E+CCIEF", 0x0040, "E71R000000000003", "S1R0003"),
      unit(3, "RJ71EN71", 0x0060, "E71R000000000004", "S1R0004"),
      unit(4, "RX-SIM16", 0x0080, "X16R000000000005", "S1R0005"),
  };
  cpu.memory = {{"D0", {1, 2, 3, 4}}, {"D100", {1000}},     {"W0", {0x1234}}, {"R0", {7}},
                {"ZR0", {42}},        {"M0", {1, 0, 1, 1}}, {"X0", {1, 1}},   {"SM400", {1}}};
  // The counter and the ramp use D200 and D201, clear of the D0 and D100 presets.
  cpu.tickRules = {CounterRule{"D200", 1}, RampRule{"D201", 0, 1000, 10},
                   FollowRule{"X0", "Y0", false}};
  return cpu;
}

CpuDescription qCpu() {
  CpuDescription cpu;
  cpu.id = "q";
  cpu.series = Series::Q;
  cpu.model = "Q16SIMCPU";
  cpu.cpuType = 0x22;
  cpu.ipAddress = std::array<uint8_t, 4>{192, 168, 3, 40};
  cpu.macAddress = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
  cpu.label = "LINE-B";
  cpu.comment = "Paint line B";
  cpu.productNumber = "Q16S000000000001";
  cpu.units = {
      unit(0, "QJ71GF11", 0x0000, "G11Q000000000001", "S2Q0001"),
      unit(1, "QD77GF16", 0x0020, "D77Q000000000002", "S2Q0002"),
      unit(2, "QJ61BT11", 0x0040, "B11Q000000000003", "S2Q0003"),
      unit(3, "QX-SIM16", 0x0060, "X16Q000000000004", "S2Q0004"),
  };
  cpu.memory = {{"D0", {11, 12, 13, 14}}, {"D100", {2000}}, {"M0", {0, 1}}, {"SM400", {1}}};
  cpu.tickRules = {CounterRule{"D200", 1}};
  return cpu;
}

CpuDescription lCpu() {
  CpuDescription cpu;
  cpu.id = "l";
  cpu.series = Series::L;
  cpu.model = "L26CPU-BT";
  // The catalogue's first L entry is 0xA1, not this one, so here the CPU's own type and the first
  // type of its series differ.
  cpu.cpuType = 0xA3;
  cpu.ipAddress = std::array<uint8_t, 4>{192, 168, 3, 41};
  cpu.macAddress = {0x02, 0x00, 0x00, 0x00, 0x00, 0x03};
  // No label: the wide CPU list gives none for this CPU.
  cpu.comment = "Packing line C";
  cpu.productNumber = "L26B000000000001";
  cpu.units = {
      unit(0, "LJ71GF11", 0x0000, "G11L000000000001", "S3L0001"),
      unit(1, "LJ61BT11", 0x0020, "B11L000000000002", "S3L0002"),
      unit(2, "LX-SIM16", 0x0040, "X16L000000000003", "S3L0003"),
  };
  cpu.memory = {{"D0", {21, 22, 23, 24}}, {"D100", {3000}}, {"SM400", {1}}};
  return cpu;
}
}  // namespace

// The description is built anew on each call, so a caller may change its result without affecting
// later ones.
PlantDescription Plant::defaultDescription() {
  PlantDescription description;
  description.cpus = {iqrCpu(), qCpu(), lCpu()};
  return description;
}

}  // namespace Morvane::sim
