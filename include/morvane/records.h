// The public records and enumerations that carry results between Morvane and its callers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Morvane {

// A string as callers see it: UTF-16 units, kept exactly.
using String = std::u16string;
// A string that may be absent, where absence means something (std::nullopt is absent).
using OptString = std::optional<std::u16string>;

enum class SeriesType : int32_t { NON = 0, IQR = 1, Q = 2, L = 3 };

enum class ConnectType : int32_t { Non = 0, Ether = 1, Usb = 2 };

enum class PlcUnitType : int32_t {
  NON = 0,
  RJ71EN71 = 1,
  RJ71GF11 = 2,
  RD77GF = 3,
  RJ61BT11 = 4,
  LJ71GF11 = 5,
  LJ61BT11 = 6,
  L26CPUBT = 7,
  L26CPUPBT = 8,
  QJ71GF11 = 9,
  QD77GF16 = 10,
  QJ61BT11 = 11,
  OTHERS = 12,
  UNKNOWN = 13,
};

enum class CcSlave : int32_t {
  NON = 0,
  KQ_MA5_A = 1,
  KQ_MA6_11 = 2,
  KQ_MA6_14 = 3,
  KQ_PB7_A = 4,
  KQ_PB7_AQX = 5,
  KQ_RW8_AQX = 6,
  KQ_RW9_AQX = 7,
  UNKNOWN = 8,
};

// Connection parameters: the kind of connection unit, the packet type and the protocol.
enum class UnitType : int32_t {
  NON = 0,
  QNUSB = 0x16,
  QNETHER = 0x2C,
  LNUSB = 0x51,
  LNETHER = 0x52,
  RETHER = 0x1002,
  RUSB = 0x1004,
};

enum class PacketType : int32_t { NON = 0, PLC1 = 1, ASCII1 = 2, BINARY1 = 3 };

enum class ProtocolType : int32_t { NON = 0, TCPIP = 5, UDPIP = 8, USB = 13 };

// Passed to the random device read unchanged.
enum class ErrCheckFlag : int32_t { NON_ERR = 0, SET_ERR = 1 };

// One slave station of a CC-Link or CC-Link IE Field network. No operation fills it.
struct CcSlaveInfo {
  int32_t StationNum = 0;
  int32_t networkNo = 0;
  uint32_t rxOffset = 0;
  uint32_t rxSize = 0;
  uint32_t ryOffset = 0;
  uint32_t rySize = 0;
  uint32_t rwrOffset = 0;
  uint32_t rwrSize = 0;
  uint32_t rwwOffset = 0;
  uint32_t rwwSize = 0;
  uint32_t MakerCode = 0;
  int32_t StationInfo = 0;
  CcSlave ccSlave = CcSlave::NON;
};

// One unit on a CPU's base, as the CC-Link master search lists it.
struct PlcUnitInfo {
  bool IsIQR = false;
  int32_t SlotNum = 0;
  int32_t XyTop = 0;
  String ProductNum;
  String SerialNum;
  PlcUnitType UnitType = PlcUnitType::UNKNOWN;
  bool IsEtherAndIEField = false;
  int32_t TotalNumbOfConnectedDevices = 0;
  std::vector<CcSlaveInfo> SlaveInfos;
};

// The product number of one module with its slot and start I/O number. 0xEEEE marks a record
// that no operation has filled.
struct ProductNumInfo {
  uint16_t SlotNum = 0xEEEE;
  uint16_t IoNum = 0xEEEE;
  String ProductNum;
};

// One PLC CPU, as the Ethernet search finds it or as the caller describes it.
class CPUINFO {
 public:
  std::array<uint8_t, 4> IpAddress{};
  std::array<uint8_t, 4> SubNetMask{};
  std::array<uint8_t, 6> MacAddress{};
  String ProductNum;
  // The storage behind CpuName; writing it directly leaves SeriesType alone.
  String cpuName;
  OptString Label = String{};
  OptString Comment = String{};
  int32_t CpuType = 0;
  Morvane::ConnectType ConnectType = Morvane::ConnectType::Non;
  Morvane::SeriesType SeriesType = Morvane::SeriesType::NON;
  std::vector<PlcUnitInfo> UnitList;

  const String& CpuName() const { return cpuName; }
  // Stores a non-empty name and takes the series from its first character ('R', 'Q', 'L');
  // an empty name changes nothing.
  void CpuName(const String& value);
};

// Connection parameters of Open.
class ECMOPEN {
 public:
  ECMOPEN() = default;
  // Parameters for a found CPU: CPU type, unit type, protocol and ports from its series and
  // connect type, the host address from its IPv4 address.
  explicit ECMOPEN(const CPUINFO& cpuInfo);

  int32_t lNetworkNumber = 0;
  int32_t lStationNumber = 0xFF;
  int32_t lUnitNumber = 0;
  int32_t lConnectUnitNumber = 0;
  int32_t lIONumber = 0x3FF;
  int32_t lCpuType = 0;
  UnitType lUnitType = UnitType::NON;
  PacketType lPacketType = PacketType::PLC1;
  ProtocolType lProtocolType = ProtocolType::TCPIP;
  int32_t lPortNumber = 0;
  int32_t lBaudRate = 0;
  int32_t lDataBits = 0;
  int32_t lParity = 0;
  int32_t lStopBits = 0;
  int32_t lControl = 0;
  // IPv4 address, first number of the dotted form first; read by Open for TCP/IP and UDP/IP.
  std::optional<std::vector<uint8_t>> lpszHostAddress = std::vector<uint8_t>(4, 0);
  int32_t lCpuTimeOut = 0;
  int32_t lTimeOut = 2000;
  int32_t lSumCheck = 0;
  int32_t lSourceNetworkNumber = 0;
  int32_t lSourceStationNumber = 0;
  int32_t lDestinationPortNumber = 5007;
  int32_t lDestinationIONumber = 0;
  int32_t lConnectChannelNumber = 0;
  int32_t lMultiDropChannelNumber = 0;
  int32_t lThroughNetworkType = 0;
  int32_t lIntelligentPreferenceBit = 0;
  int32_t lDidPropertyBit = 1;
  int32_t lDsidPropertyBit = 1;
};

// One system-information request.
struct SYSTEMINFORMATION {
  uint16_t systemInformationNo = 0;
  uint16_t readOffset = 0;
  uint16_t readSize = 0xFFFF;
  uint16_t optionInformation = 0;
  std::array<uint16_t, 4> optionData{};
};

// Little-endian reads from a caller's byte buffer. Unchecked: buff must hold 2 (getUShort) or
// 4 (getUnsigend) bytes from seek, and seek must not be negative.
class Util {
 public:
  Util() = delete;
  static uint16_t getUShort(const uint8_t* buff, int32_t seek);
  static uint32_t getUnsigend(const uint8_t* buff, int32_t seek);
};

class Const {
 public:
  Const() = delete;
  static constexpr uint16_t MakerCodeVelkor = 265;
  static constexpr int32_t IefStationMax = 120;
  static constexpr int32_t CcStationMax = 64;
};

}  // namespace Morvane
