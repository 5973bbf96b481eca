// The public records: defaults, the CpuName rule, connection parameters from a CPU, Util.
#include <gtest/gtest.h>

#include <morvane/records.h>

#include <optional>
#include <string>
#include <vector>

namespace Morvane {
namespace {

TEST(Records, NewRecordsHoldTheirDefaults) {
  const CPUINFO cpu;
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(cpu.IpAddress, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(cpu.SubNetMask, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(cpu.MacAddress, (std::array<uint8_t, 6>{}));
  EXPECT_EQ(cpu.ProductNum, u"");
  EXPECT_EQ(cpu.CpuName(), u"");
  // Empty, not absent: only the Unicode search gives absent texts.
  EXPECT_EQ(cpu.Label, OptString(u""));
  EXPECT_EQ(cpu.Comment, OptString(u""));
  EXPECT_EQ(cpu.CpuType, 0);
  EXPECT_EQ(cpu.ConnectType, ConnectType::Non);
  EXPECT_EQ(cpu.SeriesType, SeriesType::NON);
  EXPECT_TRUE(cpu.UnitList.empty());

  const ProductNumInfo product;
  EXPECT_EQ(product.SlotNum, 0xEEEE);
  EXPECT_EQ(product.IoNum, 0xEEEE);
  EXPECT_EQ(product.ProductNum, u"");

  const PlcUnitInfo unit;
  EXPECT_EQ(unit.UnitType, PlcUnitType::UNKNOWN);
  // The default is the last enumerator, not the zero one: a record filled with zeros would read as
  // NON, not as UNKNOWN.
  EXPECT_EQ(static_cast<int32_t>(unit.UnitType), 13);
  EXPECT_FALSE(unit.IsIQR);
  EXPECT_FALSE(unit.IsEtherAndIEField);
  EXPECT_TRUE(unit.SlaveInfos.empty());

  const CcSlaveInfo slave;
  EXPECT_EQ(slave.ccSlave, CcSlave::NON);
  EXPECT_EQ(slave.MakerCode, 0U);

  const ECMOPEN open;
  EXPECT_EQ(open.lStationNumber, 255);
  EXPECT_EQ(open.lIONumber, 1023);
  EXPECT_EQ(open.lPacketType, PacketType::PLC1);
  EXPECT_EQ(open.lProtocolType, ProtocolType::TCPIP);
  // Present with four zeros, not absent. The default protocol is TCPIP, for which Open refuses an
  // absent address, so a default ECMOPEN can be opened as it is.
  EXPECT_EQ(open.lpszHostAddress, std::optional(std::vector<uint8_t>(4, 0)));
  EXPECT_EQ(open.lTimeOut, 2000);
  EXPECT_EQ(open.lDestinationPortNumber, 5007);
  EXPECT_EQ(open.lDidPropertyBit, 1);
  EXPECT_EQ(open.lDsidPropertyBit, 1);

  EXPECT_EQ(Const::MakerCodeVelkor, 265);
  EXPECT_EQ(Const::IefStationMax, 120);
  EXPECT_EQ(Const::CcStationMax, 64);
}

TEST(Records, EnumeratorsHaveTheServersValues) {
  // These values travel to the server (connection record) or come from it; each must be exact.
  const std::vector<std::pair<int32_t, int32_t>> values = {
      {static_cast<int32_t>(SeriesType::NON), 0},
      {static_cast<int32_t>(SeriesType::IQR), 1},
      {static_cast<int32_t>(SeriesType::Q), 2},
      {static_cast<int32_t>(SeriesType::L), 3},
      {static_cast<int32_t>(ConnectType::Non), 0},
      {static_cast<int32_t>(ConnectType::Ether), 1},
      {static_cast<int32_t>(ConnectType::Usb), 2},
      {static_cast<int32_t>(UnitType::NON), 0},
      {static_cast<int32_t>(UnitType::QNUSB), 0x16},
      {static_cast<int32_t>(UnitType::QNETHER), 0x2C},
      {static_cast<int32_t>(UnitType::LNUSB), 0x51},
      {static_cast<int32_t>(UnitType::LNETHER), 0x52},
      {static_cast<int32_t>(UnitType::RETHER), 0x1002},
      {static_cast<int32_t>(UnitType::RUSB), 0x1004},
      {static_cast<int32_t>(PacketType::NON), 0},
      {static_cast<int32_t>(PacketType::PLC1), 1},
      {static_cast<int32_t>(PacketType::ASCII1), 2},
      {static_cast<int32_t>(PacketType::BINARY1), 3},
      {static_cast<int32_t>(ProtocolType::NON), 0},
      {static_cast<int32_t>(ProtocolType::TCPIP), 5},
      {static_cast<int32_t>(ProtocolType::UDPIP), 8},
      {static_cast<int32_t>(ProtocolType::USB), 13},
      {static_cast<int32_t>(ErrCheckFlag::NON_ERR), 0},
      {static_cast<int32_t>(ErrCheckFlag::SET_ERR), 1},
  };
  // The enumerations are different types, so the table holds plain integers; the row number tells
  // which one failed.
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].first, values[i].second) << "row " << i;
  }
  // PlcUnitType and CcSlave run from 0 without gaps, in declaration order.
  const PlcUnitType units[] = {PlcUnitType::NON,      PlcUnitType::RJ71EN71, PlcUnitType::RJ71GF11,
                               PlcUnitType::RD77GF,   PlcUnitType::RJ61BT11, PlcUnitType::LJ71GF11,
                               PlcUnitType::LJ61BT11, PlcUnitType::L26CPUBT, PlcUnitType::L26CPUPBT,
                               PlcUnitType::QJ71GF11, PlcUnitType::QD77GF16, PlcUnitType::QJ61BT11,
                               PlcUnitType::OTHERS,   PlcUnitType::UNKNOWN};
  // The position in the array is the expected value, so UNKNOWN, the 14th entry, must be 13. An
  // enumerator inserted in the middle would shift those after it and fail here.
  for (std::size_t i = 0; i < std::size(units); ++i) {
    EXPECT_EQ(static_cast<int32_t>(units[i]), static_cast<int32_t>(i));
  }
  const CcSlave slaves[] = {CcSlave::NON,        CcSlave::KQ_MA5_A,   CcSlave::KQ_MA6_11,
                            CcSlave::KQ_MA6_14,  CcSlave::KQ_PB7_A,   CcSlave::KQ_PB7_AQX,
                            CcSlave::KQ_RW8_AQX, CcSlave::KQ_RW9_AQX, CcSlave::UNKNOWN};
  // The same check for nine entries, which puts UNKNOWN at 8.
  for (std::size_t i = 0; i < std::size(slaves); ++i) {
    EXPECT_EQ(static_cast<int32_t>(slaves[i]), static_cast<int32_t>(i));
  }
}

TEST(Records, CpuNameTakesTheSeriesFromItsFirstCharacterOnly) {
  struct Case {
    String name;
    SeriesType series;
  };
  // Case counts, and so does a leading space or digit. R followed by the combining accent U+0301
  // is still IQR because the first unit alone is looked at, while the full-width R, U+FF32, is
  // another character.
  const std::vector<Case> cases = {
      {u"R04ENCPU", SeriesType::IQR},     {u"R", SeriesType::IQR},
      {u"Q03UDVCPU", SeriesType::Q},      {u"L02SCPU", SeriesType::L},
      {u"r04cpu", SeriesType::NON},       {u"q", SeriesType::NON},
      {u" R04", SeriesType::NON},         {u"4R", SeriesType::NON},
      {u"\u0052\u0301", SeriesType::IQR}, {u"\uFF32", SeriesType::NON},
  };
  for (const Case& c : cases) {
    // Each name is set on a fresh CPU and on one that is already Q. The second run shows that an
    // unknown first letter resets the series to NON and does not leave the earlier Q.
    for (const String& earlier : {String(), String(u"Q03UDVCPU")}) {
      CPUINFO cpu;
      cpu.CpuName(earlier);
      cpu.CpuName(c.name);
      EXPECT_EQ(cpu.CpuName(), c.name);
      EXPECT_EQ(cpu.SeriesType, c.series) << "name of " << c.name.size() << " units";
    }
  }
}

TEST(Records, EmptyCpuNameChangesNothingAndTheMemberBypassesTheRule) {
  CPUINFO fresh;
  fresh.CpuName(u"");
  EXPECT_EQ(fresh.CpuName(), u"");
  EXPECT_EQ(fresh.SeriesType, SeriesType::NON);

  CPUINFO named;
  named.CpuName(u"Q03UDVCPU");
  // An empty name is ignored as a whole: neither the stored name nor the series changes, so it
  // cannot be used to clear a CPU.
  named.CpuName(u"");
  EXPECT_EQ(named.CpuName(), u"Q03UDVCPU");
  EXPECT_EQ(named.SeriesType, SeriesType::Q);

  // A direct write to the member skips the setter, so the name now starts with R while the series
  // stays Q. Code that writes it this way has to set the series itself.
  named.cpuName = u"R04CPU";
  EXPECT_EQ(named.CpuName(), u"R04CPU");
  EXPECT_EQ(named.SeriesType, SeriesType::Q);
}

TEST(Records, ParametersFromACpuFollowItsSeriesAndConnectType) {
  // Values outside the enumerations, to show what the conversion falls back to.
  const auto otherSeries = static_cast<SeriesType>(9);
  const auto otherConnect = static_cast<ConnectType>(-1);
  struct Case {
    SeriesType series;
    ConnectType connect;
    int32_t cpuType;
    UnitType unitType;
  };
  // The CPU type depends on the series alone, the unit type on both. Series Q gives 34 with any
  // connect type, but QNETHER, QNUSB or NON as the unit. An unknown series gives 0 and NON.
  const std::vector<Case> cases = {
      {SeriesType::IQR, ConnectType::Ether, 4097, UnitType::RETHER},
      {SeriesType::IQR, ConnectType::Usb, 4097, UnitType::RUSB},
      {SeriesType::IQR, ConnectType::Non, 4097, UnitType::NON},
      {SeriesType::Q, ConnectType::Ether, 34, UnitType::QNETHER},
      {SeriesType::Q, ConnectType::Usb, 34, UnitType::QNUSB},
      {SeriesType::Q, otherConnect, 34, UnitType::NON},
      {SeriesType::L, ConnectType::Ether, 161, UnitType::LNETHER},
      {SeriesType::L, ConnectType::Usb, 161, UnitType::LNUSB},
      {SeriesType::L, ConnectType::Non, 161, UnitType::NON},
      {SeriesType::NON, ConnectType::Ether, 0, UnitType::NON},
      {SeriesType::NON, ConnectType::Usb, 0, UnitType::NON},
      {otherSeries, ConnectType::Ether, 0, UnitType::NON},
  };
  for (const Case& c : cases) {
    CPUINFO cpu;
    cpu.IpAddress = {192, 168, 3, 39};
    cpu.SeriesType = c.series;
    cpu.ConnectType = c.connect;
    const ECMOPEN open(cpu);
    // USB is the one connect type that changes protocol, ports and address. Non and unknown values
    // get the same as Ethernet: TCPIP, destination port 5007, port 0 and the CPU's address.
    const bool usb = c.connect == ConnectType::Usb;
    SCOPED_TRACE("series " + std::to_string(static_cast<int32_t>(c.series)) + ", connect " +
                 std::to_string(static_cast<int32_t>(c.connect)));
    EXPECT_EQ(open.lCpuType, c.cpuType);
    EXPECT_EQ(open.lUnitType, c.unitType);
    EXPECT_EQ(open.lProtocolType, usb ? ProtocolType::USB : ProtocolType::TCPIP);
    EXPECT_EQ(open.lDestinationPortNumber, usb ? 0 : 5007);
    EXPECT_EQ(open.lPortNumber, usb ? 1 : 0);
    if (usb) {
      // Absent, not four zeros, so no address is left over from the defaults.
      EXPECT_FALSE(open.lpszHostAddress.has_value());
    } else {
      EXPECT_EQ(open.lpszHostAddress, std::optional(std::vector<uint8_t>{192, 168, 3, 39}));
    }
    // Everything else keeps the defaults.
    EXPECT_EQ(open.lStationNumber, 255);
    EXPECT_EQ(open.lIONumber, 1023);
    EXPECT_EQ(open.lPacketType, PacketType::PLC1);
    EXPECT_EQ(open.lTimeOut, 2000);
    EXPECT_EQ(open.lNetworkNumber, 0);
    EXPECT_EQ(open.lDidPropertyBit, 1);
  }
}

TEST(Records, ParametersFromACpuTakeANonZeroCpuTypeAndOwnTheirAddress) {
  CPUINFO cpu;
  cpu.CpuName(u"L02SCPU");
  cpu.ConnectType = ConnectType::Ether;
  // A nonzero CPU type in the record wins over the 161 of series L, and a negative one counts as
  // nonzero. The unit type still follows series and connect type.
  cpu.CpuType = -0x1234;
  cpu.IpAddress = {10, 1, 2, 3};
  ECMOPEN open(cpu);
  EXPECT_EQ(open.lCpuType, -0x1234);
  EXPECT_EQ(open.lUnitType, UnitType::LNETHER);

  // Changes after the construction must not cross over in either direction: 99 does not reach the
  // parameters, and the 77 written there below does not reach the CPU.
  cpu.IpAddress[0] = 99;
  ASSERT_TRUE(open.lpszHostAddress.has_value());
  EXPECT_EQ(*open.lpszHostAddress, (std::vector<uint8_t>{10, 1, 2, 3}));
  (*open.lpszHostAddress)[1] = 77;
  EXPECT_EQ(cpu.IpAddress, (std::array<uint8_t, 4>{99, 1, 2, 3}));
}

TEST(Records, UtilReadsLittleEndianUnsignedValuesAtTheByteOffset) {
  // Eleven bytes, so that seek 7 is the last offset with four bytes left to read.
  const uint8_t bytes[] = {0x00, 0x34, 0x12, 0x01, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    int32_t seek;
    uint16_t ushort;
    uint32_t unsigned32;
  };
  // At seek 1 the bytes 34 12 01 10 give 0x1234 for two bytes and 0x10011234 for four. The odd
  // offsets show that no alignment is needed, and the 0xFF bytes that the results are unsigned.
  const std::vector<Case> cases = {
      {0, 0x3400, 0x01123400U},
      {1, 0x1234, 0x10011234U},
      {3, 0x1001, 0x00001001U},
      {7, 0xFFFF, 0xFFFFFFFFU},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::getUShort(bytes, c.seek), c.ushort) << "seek " << c.seek;
    EXPECT_EQ(Util::getUnsigend(bytes, c.seek), c.unsigned32) << "seek " << c.seek;
  }
}

}  // namespace
}  // namespace Morvane
