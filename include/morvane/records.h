// The public records and enumerations that carry results between Morvane and its callers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Everything of the library: the ten wrapper classes, their records and enumerations, and the
/// error types.
namespace Morvane {

/// A string as callers see it: UTF-16 units, kept exactly. The classes without the suffix W
/// exchange it with the server as ANSI text in the calling thread's code page: a character
/// that the code page lacks goes out as the code page's default character ('?' in 932 and
/// 1252), never as a look-alike (no best-fit mapping). A text that the server stores in a
/// field of fixed size and that fills it, and a name cut at its limit, come back without a
/// character that the cut left incomplete (half of a double-byte character, or a high
/// surrogate without its low one).
using String = std::u16string;
/// A string that may be absent, where absence means something: std::nullopt is the absent
/// string, distinct from an empty one.
using OptString = std::optional<std::u16string>;

/// The PLC series of a CPU. Any 32-bit value can be held with static_cast and is passed on
/// unchanged.
enum class SeriesType : int32_t {
  NON = 0,  ///< no series recognised
  IQR = 1,  ///< IQR series
  Q = 2,    ///< Q series
  L = 3,    ///< L series
};

/// How a CPU is reached.
enum class ConnectType : int32_t {
  Non = 0,    ///< not set
  Ether = 1,  ///< Ethernet
  Usb = 2,    ///< USB
};

/// The model of a unit on a CPU's base; the names from 1 to 11 are unit models written without
/// their hyphen.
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
  OTHERS = 12,   ///< a unit of another model
  UNKNOWN = 13,  ///< not determined; the default of PlcUnitInfo::UnitType
};

/// The model of a CC-Link slave station.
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

/// The kind of connection unit, a connection parameter (ECMOPEN::lUnitType).
enum class UnitType : int32_t {
  NON = 0,
  QNUSB = 0x16,     ///< Q series over USB
  QNETHER = 0x2C,   ///< Q series over Ethernet
  LNUSB = 0x51,     ///< L series over USB
  LNETHER = 0x52,   ///< L series over Ethernet
  RETHER = 0x1002,  ///< IQR series over Ethernet
  RUSB = 0x1004,    ///< IQR series over USB
};

/// The packet type, a connection parameter (ECMOPEN::lPacketType).
enum class PacketType : int32_t { NON = 0, PLC1 = 1, ASCII1 = 2, BINARY1 = 3 };

/// The protocol, a connection parameter (ECMOPEN::lProtocolType); TCPIP and UDPIP make Open
/// send a host address.
enum class ProtocolType : int32_t { NON = 0, TCPIP = 5, UDPIP = 8, USB = 13 };

/// Error checking of the random device read, passed to the server unchanged.
enum class ErrCheckFlag : int32_t { NON_ERR = 0, SET_ERR = 1 };

/// One slave station of a CC-Link or CC-Link IE Field network. No operation of the library
/// creates or fills it; it is the element type of PlcUnitInfo::SlaveInfos.
struct CcSlaveInfo {
  int32_t StationNum = 0;          ///< station number of the slave
  int32_t networkNo = 0;           ///< network number
  uint32_t rxOffset = 0;           ///< start of the slave's share of the remote inputs RX
  uint32_t rxSize = 0;             ///< size of that share
  uint32_t ryOffset = 0;           ///< start of the slave's share of the remote outputs RY
  uint32_t rySize = 0;             ///< size of that share
  uint32_t rwrOffset = 0;          ///< start of the slave's share of the remote registers RWr
  uint32_t rwrSize = 0;            ///< size of that share
  uint32_t rwwOffset = 0;          ///< start of the slave's share of the remote registers RWw
  uint32_t rwwSize = 0;            ///< size of that share
  uint32_t MakerCode = 0;          ///< maker code reported by the slave
  int32_t StationInfo = 0;         ///< station information of the slave
  CcSlave ccSlave = CcSlave::NON;  ///< model of the slave
};

/// One unit on a CPU's base, as the CC-Link master search lists it.
struct PlcUnitInfo {
  bool IsIQR = false;                           ///< the unit belongs to an IQR-series system
  int32_t SlotNum = 0;                          ///< slot number of the unit, counted from 0
  int32_t XyTop = 0;                            ///< start I/O number (first X/Y number) of the unit
  String ProductNum;                            ///< product number of the unit
  String SerialNum;                             ///< serial number of the unit
  PlcUnitType UnitType = PlcUnitType::UNKNOWN;  ///< model of the unit
  /// An Ethernet unit (RJ71EN71) that also serves CC-Link IE Field.
  bool IsEtherAndIEField = false;
  int32_t TotalNumbOfConnectedDevices = 0;  ///< devices connected; no operation fills it
  std::vector<CcSlaveInfo> SlaveInfos;      ///< slave stations; no operation fills it
};

/// The product number of one module (CPU or unit) with its slot and start I/O number. 0xEEEE
/// marks a record that no operation has filled; every record an operation hands back has all
/// three members set.
struct ProductNumInfo {
  uint16_t SlotNum = 0xEEEE;  ///< slot number of the module
  uint16_t IoNum = 0xEEEE;    ///< start I/O number of the module; 0x3E0 is the CPU's own
  String ProductNum;          ///< product number text
};

/// One PLC CPU, as the Ethernet search finds it or as the caller describes it; ECMOPEN's second
/// constructor turns it into connection parameters.
class CPUINFO {
 public:
  std::array<uint8_t, 4> IpAddress{};   ///< IPv4 address, bytes as the server's CPU list gives them
  std::array<uint8_t, 4> SubNetMask{};  ///< subnet mask
  std::array<uint8_t, 6> MacAddress{};  ///< MAC address
  String ProductNum;                    ///< product number; no operation fills it
  /// The storage behind CpuName; writing it directly leaves SeriesType alone.
  String cpuName;
  /// Label text; absent after a search through MRVCommunicationW when the CPU has none.
  OptString Label = String{};
  /// Comment text; absent after a search through MRVCommunicationW when the CPU has none.
  OptString Comment = String{};
  /// The server's CPU type number; 0 is not set (ECMOPEN then takes the series' default).
  int32_t CpuType = 0;
  /// How the CPU is reached; the Ethernet search sets Ether.
  Morvane::ConnectType ConnectType = Morvane::ConnectType::Non;
  /// Series of the CPU, set through CpuName(const String&) or by the caller.
  Morvane::SeriesType SeriesType = Morvane::SeriesType::NON;
  std::vector<PlcUnitInfo> UnitList;  ///< units of the CPU; no operation fills it

  /// The model name, cpuName.
  const String& CpuName() const { return cpuName; }
  /// Stores a non-empty name and takes the series from its first character ('R' IQR, 'Q' Q,
  /// 'L' L, any other NON, compared exactly); an empty name changes nothing.
  void CpuName(const String& value);
};

/// Connection parameters of MRVCommunication::Open and MRVCommunicationW::Open. The library
/// copies every member into the server's connection record unchanged; only lProtocolType and
/// lpszHostAddress change what Open does.
class ECMOPEN {
 public:
  /// Every member at its default.
  ECMOPEN() = default;
  /// Parameters for a found CPU: CPU type (cpuInfo.CpuType, or the series' default when it is
  /// 0), unit type from series and connect type; for USB the USB protocol, port 1, destination
  /// port 0 and no host address; otherwise TCP/IP with cpuInfo.IpAddress as the host address.
  /// cpuInfo is only read.
  explicit ECMOPEN(const CPUINFO& cpuInfo);

  int32_t lNetworkNumber = 0;                        ///< network number of the target
  int32_t lStationNumber = 0xFF;                     ///< station number of the target
  int32_t lUnitNumber = 0;                           ///< unit number
  int32_t lConnectUnitNumber = 0;                    ///< connect unit number
  int32_t lIONumber = 0x3FF;                         ///< I/O number of the target
  int32_t lCpuType = 0;                              ///< the server's CPU type number of the target
  UnitType lUnitType = UnitType::NON;                ///< kind of connection unit
  PacketType lPacketType = PacketType::PLC1;         ///< packet type
  ProtocolType lProtocolType = ProtocolType::TCPIP;  ///< protocol
  int32_t lPortNumber = 0;                           ///< port number
  int32_t lBaudRate = 0;                             ///< baud rate of a serial line
  int32_t lDataBits = 0;                             ///< data bits of a serial line
  int32_t lParity = 0;                               ///< parity of a serial line
  int32_t lStopBits = 0;                             ///< stop bits of a serial line
  int32_t lControl = 0;                              ///< line control
  /// IPv4 address, first number of the dotted form first; read by Open for TCP/IP and UDP/IP,
  /// which need it present with at least four bytes.
  std::optional<std::vector<uint8_t>> lpszHostAddress = std::vector<uint8_t>(4, 0);
  int32_t lCpuTimeOut = 0;                ///< CPU time-out
  int32_t lTimeOut = 2000;                ///< time-out of the connection
  int32_t lSumCheck = 0;                  ///< sum check setting
  int32_t lSourceNetworkNumber = 0;       ///< network number of the source
  int32_t lSourceStationNumber = 0;       ///< station number of the source
  int32_t lDestinationPortNumber = 5007;  ///< port number at the destination
  int32_t lDestinationIONumber = 0;       ///< I/O number at the destination
  int32_t lConnectChannelNumber = 0;      ///< connection channel number
  int32_t lMultiDropChannelNumber = 0;    ///< multi-drop channel number
  int32_t lThroughNetworkType = 0;        ///< through-network type
  int32_t lIntelligentPreferenceBit = 0;  ///< intelligent preference bit
  int32_t lDidPropertyBit = 1;            ///< property bit
  int32_t lDsidPropertyBit = 1;           ///< property bit
};

/// One system-information request of MRVCpuSystemW::ReadSystemInformation, sent as a 16-byte
/// record.
struct SYSTEMINFORMATION {
  uint16_t systemInformationNo = 0;      ///< number of the information asked for
  uint16_t readOffset = 0;               ///< where in that information reading starts
  uint16_t readSize = 0xFFFF;            ///< how much to read; 0xFFFF is all
  uint16_t optionInformation = 0;        ///< option information, passed on unchanged
  std::array<uint16_t, 4> optionData{};  ///< option data, all four passed on unchanged
};

/// Little-endian reads from a caller's byte buffer.
class Util {
 public:
  Util() = delete;
  /// buff[seek] + 256 x buff[seek + 1]. Unchecked: buff must hold 2 bytes from seek, and seek
  /// must not be negative.
  static uint16_t getUShort(const uint8_t* buff, int32_t seek);
  /// The four bytes at seek as a little-endian unsigned number, never sign-extended.
  /// Unchecked: buff must hold 4 bytes from seek, and seek must not be negative.
  static uint32_t getUnsigend(const uint8_t* buff, int32_t seek);
};

/// Constants offered to callers; no operation of the library reads them.
class Const {
 public:
  Const() = delete;
  static constexpr uint16_t MakerCodeVelkor =
      265;                                       ///< a maker code, as CcSlaveInfo::MakerCode holds
  static constexpr int32_t IefStationMax = 120;  ///< largest station number of CC-Link IE Field
  static constexpr int32_t CcStationMax = 64;    ///< largest station number of CC-Link
};

}  // namespace Morvane

#include <morvane/detail/records.h>
