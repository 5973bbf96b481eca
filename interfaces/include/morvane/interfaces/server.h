// The ten interfaces of the PLC communication server: class and interface identifiers, the
// size of each method table, and every slot that the library calls, with its typed signature.
// Slots count QueryInterface as 0 (IUnknown is in com.h; the library calls only its Release).
// No slot number appears anywhere else: the library, the server kit and the servers all read
// them here. Nothing here depends on the size of a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>

#include <morvane/interfaces/com.h>
#include <morvane/interfaces/slot.h>

namespace Morvane::interfaces {

// Attach, detach and the access test, on the six interfaces that work through a connection.
namespace attachable {
// The communication object's interface pointer, passed as its IUnknown pointer.
inline constexpr Slot<int32_t(void*)> Attach{3, "Attach"};
inline constexpr Slot<int32_t()> Detach{4, "Detach"};
inline constexpr Slot<int32_t()> IsAccess{6, "IsAccess"};
}  // namespace attachable

struct ESCommunication {
  static constexpr const char* name = "ESCommunication";
  static constexpr Guid classId{
      0x64686430, 0xD0D4, 0x11D0, {0x8C, 0xFE, 0x00, 0x00, 0xF4, 0xCA, 0x95, 0xF1}};
  static constexpr Guid interfaceId{
      0x64686431, 0xD0D4, 0x11D0, {0x8C, 0xFE, 0x00, 0x00, 0xF4, 0xCA, 0x95, 0xF1}};
  static constexpr std::size_t slotCount = 390;

  // Address of a 128-byte connection record; the host text at offset 64 is ANSI.
  static constexpr Slot<int32_t(const uint8_t*)> Open{6, "Open"};
  static constexpr Slot<int32_t()> Close{19, "Close"};
  // Time-out; address of the caller's count, which the server writes.
  static constexpr Slot<int32_t(int32_t, int32_t*)> SearchCpuListOnEther{388,
                                                                         "SearchCpuListOnEther"};
  // Count; address of count 107-byte CPU list records.
  static constexpr Slot<int32_t(int32_t, uint8_t*)> GetCpuListOnEther{389, "GetCpuListOnEther"};

  static constexpr auto slots = std::tuple{Open, Close, SearchCpuListOnEther, GetCpuListOnEther};
};

struct ESCommunicationW {
  static constexpr const char* name = "ESCommunicationW";
  static constexpr Guid classId{
      0xBB2BD370, 0xCAE4, 0x4A9E, {0xA6, 0xA2, 0x7F, 0x6E, 0x99, 0x86, 0x84, 0x53}};
  static constexpr Guid interfaceId{
      0xBB2BD371, 0xCAE4, 0x4A9E, {0xA6, 0xA2, 0x7F, 0x6E, 0x99, 0x86, 0x84, 0x53}};
  static constexpr std::size_t slotCount = 90;

  // Address of a 128-byte connection record; the host text at offset 64 is UTF-16.
  static constexpr Slot<int32_t(const uint8_t*)> Open{4, "Open"};
  static constexpr Slot<int32_t()> Close{10, "Close"};
  static constexpr Slot<int32_t(int32_t, int32_t*)> SearchCpuListOnEther{88,
                                                                         "SearchCpuListOnEther"};
  // Count; address of count 94-byte CPU list records.
  static constexpr Slot<int32_t(int32_t, uint8_t*)> GetCpuListOnEther{89, "GetCpuListOnEther"};

  static constexpr auto slots = std::tuple{Open, Close, SearchCpuListOnEther, GetCpuListOnEther};
};

struct ESCpuSystem {
  static constexpr const char* name = "ESCpuSystem";
  static constexpr Guid classId{
      0xE4587760, 0xD1CC, 0x11D0, {0x8C, 0xFF, 0x00, 0x00, 0xF4, 0xCA, 0x95, 0xF1}};
  static constexpr Guid interfaceId{
      0xE4587761, 0xD1CC, 0x11D0, {0x8C, 0xFF, 0x00, 0x00, 0xF4, 0xCA, 0x95, 0xF1}};
  static constexpr std::size_t slotCount = 42;

  static constexpr auto Attach = attachable::Attach;
  static constexpr auto Detach = attachable::Detach;
  static constexpr auto IsAccess = attachable::IsAccess;
  // 0; address of an integer the server fills; 256-byte ANSI name buffer.
  static constexpr Slot<int32_t(int32_t, int32_t*, char*)> CheckCPUType{9, "CheckCPUType"};
  // Address of a 36-byte system-construction record.
  static constexpr Slot<int32_t(uint8_t*)> GetSystemConstruction{20, "GetSystemConstruction"};
  // Addresses of two 12-byte unit-information records (64 entries, 1 entry).
  static constexpr Slot<int32_t(uint8_t*, uint8_t*)> GetUnitInformation{21, "GetUnitInformation"};
  // Unit number; address of the size (2048); address of the 2048-byte table buffer.
  static constexpr Slot<int32_t(int32_t, int32_t*, uint8_t*)> GetProductNumberInformation{
      41, "GetProductNumberInformation"};

  static constexpr auto slots = std::tuple{Attach,
                                           Detach,
                                           IsAccess,
                                           CheckCPUType,
                                           GetSystemConstruction,
                                           GetUnitInformation,
                                           GetProductNumberInformation};
};

struct ESCpuSystemW {
  static constexpr const char* name = "ESCpuSystemW";
  static constexpr Guid classId{
      0x671131C0, 0x2BC4, 0x4B47, {0x8B, 0x22, 0xAE, 0x83, 0x5B, 0xCF, 0x55, 0xE9}};
  static constexpr Guid interfaceId{
      0x671131C1, 0x2BC4, 0x4B47, {0x8B, 0x22, 0xAE, 0x83, 0x5B, 0xCF, 0x55, 0xE9}};
  static constexpr std::size_t slotCount = 20;

  static constexpr auto Attach = attachable::Attach;
  static constexpr auto Detach = attachable::Detach;
  static constexpr auto IsAccess = attachable::IsAccess;
  // 0; addresses of two integers the server fills; null; 256-unit UTF-16 name buffer.
  static constexpr Slot<int32_t(int32_t, int32_t*, int32_t*, void*, char16_t*)> CheckCPUType{
      14, "CheckCPUType"};
  // Number of requests; address of that many 16-byte request records.
  static constexpr Slot<int32_t(int32_t, const uint8_t*)> ReadSystemInformation{
      17, "ReadSystemInformation"};
  // Address of the size that the server fills with the answer's byte size.
  static constexpr Slot<int32_t(int32_t*)> GetSystemInformationSize{18, "GetSystemInformationSize"};
  // Address of the answer buffer; address of the size, the buffer's size on entry.
  static constexpr Slot<int32_t(uint8_t*, int32_t*)> GetSystemInformationData{
      19, "GetSystemInformationData"};

  static constexpr auto slots = std::tuple{Attach,
                                           Detach,
                                           IsAccess,
                                           CheckCPUType,
                                           ReadSystemInformation,
                                           GetSystemInformationSize,
                                           GetSystemInformationData};
};

struct ESDeviceBlock {
  static constexpr const char* name = "ESDeviceBlock";
  static constexpr Guid classId{
      0xC0B23F40, 0x3627, 0x11D1, {0xAD, 0x1C, 0x00, 0xA0, 0x24, 0xBD, 0xBF, 0x2B}};
  static constexpr Guid interfaceId{
      0xC0B23F41, 0x3627, 0x11D1, {0xAD, 0x1C, 0x00, 0xA0, 0x24, 0xBD, 0xBF, 0x2B}};
  static constexpr std::size_t slotCount = 30;

  static constexpr auto Attach = attachable::Attach;
  static constexpr auto Detach = attachable::Detach;
  static constexpr auto IsAccess = attachable::IsAccess;
  // Count; ANSI device name; buffer of count 32-bit elements.
  static constexpr Slot<int32_t(uint32_t, const char*, uint32_t*)> ReadDirect{28, "ReadDirect"};
  static constexpr Slot<int32_t(uint32_t, const char*, const uint32_t*)> WriteDirect{29,
                                                                                     "WriteDirect"};

  static constexpr auto slots = std::tuple{Attach, Detach, IsAccess, ReadDirect, WriteDirect};
};

struct ESDeviceBlockW {
  static constexpr const char* name = "ESDeviceBlockW";
  static constexpr Guid classId{
      0x55476D00, 0x8239, 0x4C6D, {0xB6, 0x76, 0x89, 0x9D, 0x10, 0x24, 0xF3, 0x76}};
  static constexpr Guid interfaceId{
      0x55476D01, 0x8239, 0x4C6D, {0xB6, 0x76, 0x89, 0x9D, 0x10, 0x24, 0xF3, 0x76}};
  static constexpr std::size_t slotCount = 35;

  static constexpr auto Attach = attachable::Attach;
  static constexpr auto Detach = attachable::Detach;
  static constexpr auto IsAccess = attachable::IsAccess;
  // Count; UTF-16 device name; buffer of 64-bit elements.
  static constexpr Slot<int32_t(uint32_t, const char16_t*, uint64_t*)> ReadDirect{33, "ReadDirect"};
  static constexpr Slot<int32_t(uint32_t, const char16_t*, const uint64_t*)> WriteDirect{
      34, "WriteDirect"};

  static constexpr auto slots = std::tuple{Attach, Detach, IsAccess, ReadDirect, WriteDirect};
};

struct ESDeviceRandomW {
  static constexpr const char* name = "ESDeviceRandomW";
  static constexpr Guid classId{
      0x32E169A0, 0xBB81, 0x4B5D, {0x97, 0xB5, 0x92, 0x4D, 0x48, 0x7B, 0xF8, 0xCF}};
  static constexpr Guid interfaceId{
      0x32E169A1, 0xBB81, 0x4B5D, {0x97, 0xB5, 0x92, 0x4D, 0x48, 0x7B, 0xF8, 0xCF}};
  static constexpr std::size_t slotCount = 27;

  static constexpr auto Attach = attachable::Attach;
  static constexpr auto Detach = attachable::Detach;
  static constexpr auto IsAccess = attachable::IsAccess;
  // Bit, word, double-word and quad-word counts; the four packed UTF-16 name lists; the
  // error-check flag; the four value buffers.
  static constexpr Slot<int32_t(uint32_t, uint32_t, uint32_t, uint32_t, const char16_t*,
                                const char16_t*, const char16_t*, const char16_t*, int32_t,
                                uint16_t*, uint16_t*, uint32_t*, uint64_t*)>
      ReadDirect{26, "ReadDirect"};

  static constexpr auto slots = std::tuple{Attach, Detach, IsAccess, ReadDirect};
};

struct ESSpecialUnitW {
  static constexpr const char* name = "ESSpecialUnitW";
  static constexpr Guid classId{
      0xF335B5F0, 0x95B0, 0x47FE, {0x89, 0x58, 0xA5, 0x65, 0x0E, 0x68, 0x42, 0x16}};
  static constexpr Guid interfaceId{
      0xF335B5F1, 0x95B0, 0x47FE, {0x89, 0x58, 0xA5, 0x65, 0x0E, 0x68, 0x42, 0x16}};
  static constexpr std::size_t slotCount = 27;

  static constexpr auto Attach = attachable::Attach;
  static constexpr auto Detach = attachable::Detach;
  static constexpr auto IsAccess = attachable::IsAccess;
  static constexpr Slot<int32_t()> GetLastError{5, "GetLastError"};
  // Network number, station number, I/O number, buffer size.
  static constexpr Slot<int32_t(int32_t, int32_t, int32_t, int32_t)> SLMPCommandSendRecieve{
      14, "SLMPCommandSendRecieve"};
  // Address of the offset; address of the size; address of the answer buffer.
  static constexpr Slot<int32_t(int32_t*, int32_t*, uint8_t*)> GetSLMPData{23, "GetSLMPData"};
  static constexpr Slot<int32_t(int32_t*)> GetSLMPSize{24, "GetSLMPSize"};
  // Byte count; address of the request bytes.
  static constexpr Slot<int32_t(int32_t, const uint8_t*)> SetSLMPData{26, "SetSLMPData"};

  static constexpr auto slots =
      std::tuple{Attach,      Detach,      IsAccess,   GetLastError, SLMPCommandSendRecieve,
                 GetSLMPData, GetSLMPSize, SetSLMPData};
};

struct ESSystem {
  static constexpr const char* name = "ESSystem";
  static constexpr Guid classId{
      0xDB2935F0, 0x200C, 0x11D1, {0x8C, 0x74, 0x00, 0xC0, 0x4F, 0xB9, 0x6E, 0x01}};
  static constexpr Guid interfaceId{
      0xDB2935F1, 0x200C, 0x11D1, {0x8C, 0x74, 0x00, 0xC0, 0x4F, 0xB9, 0x6E, 0x01}};
  static constexpr std::size_t slotCount = 25;

  static constexpr Slot<int32_t(int32_t*)> GetSupportCpuTypeSizeEX{23, "GetSupportCpuTypeSizeEX"};
  // Index; address of the type number; address of a text address (ANSI text, the server's).
  static constexpr Slot<int32_t(int32_t, int32_t*, const char**)> GetSupportCpuTypeEX{
      24, "GetSupportCpuTypeEX"};

  static constexpr auto slots = std::tuple{GetSupportCpuTypeSizeEX, GetSupportCpuTypeEX};
};

struct ESSystemW {
  static constexpr const char* name = "ESSystemW";
  static constexpr Guid classId{
      0x51D9D080, 0xAEA9, 0x4F14, {0x86, 0xB6, 0xA2, 0x2C, 0xDF, 0x91, 0xF0, 0xF4}};
  static constexpr Guid interfaceId{
      0x51D9D081, 0xAEA9, 0x4F14, {0x86, 0xB6, 0xA2, 0x2C, 0xDF, 0x91, 0xF0, 0xF4}};
  static constexpr std::size_t slotCount = 14;

  static constexpr Slot<int32_t(int32_t*)> GetSupportCpuTypeSize{12, "GetSupportCpuTypeSize"};
  // Index; address of the type number; address of a text address (UTF-16 text, the server's).
  static constexpr Slot<int32_t(int32_t, int32_t*, const char16_t**)> GetSupportCpuType{
      13, "GetSupportCpuType"};

  static constexpr auto slots = std::tuple{GetSupportCpuTypeSize, GetSupportCpuType};
};

}  // namespace Morvane::interfaces
