// Every operation that a client forwards to the agent: its number in a request, the wrapper
// member that the agent calls, and the direction of each parameter. Both sides build their
// messages from this one table.
//
// A request is [operation, handle, the In and InOut values in parameter order]. The answer is
// [Returned, result code, the InOut and Out values] or [Threw, error kind, message, the InOut
// values, then each Out value as it stands or nil where it still has its initial value].
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

#include <morvane/morvane.h>

namespace Morvane::protocol {

// Read by the operation and never changed.
struct In {};
// Read by the operation and possibly changed by it: travels there and back.
struct InOut {};
// Replaced by the operation: travels back only.
struct Out {};
// The communication object of an Attach: travels as its handle (0 once released).
struct Peer {};

enum class Reply : uint8_t { Returned = 0, Threw = 1 };

// Requests that no wrapper operation stands behind.
enum class Control : uint16_t {
  Create = 1,   // [Create, new handle, class]         -> [Returned, result code]
  Release = 2,  // [Release, handle]                   -> [Returned]
  Echo = 3,     // [Echo, 0, bytes, answer length]     -> [Returned, that many bytes]
  // The named plant that the agent serves (protocol/plant_requests.h has their answers).
  PlantStatus = 4,  // [PlantStatus, 0]
  PlantSave = 5,    // [PlantSave, 0, path]
  PlantLoad = 6,    // [PlantLoad, 0, path]
  PlantStop = 7,    // [PlantStop, 0]
};

// The ten classes, as a Create names them.
enum class ClassId : uint8_t {
  Communication = 1,
  CommunicationW,
  CpuSystem,
  CpuSystemW,
  DeviceBlock,
  DeviceBlockW,
  DeviceRandomW,
  SpecialUnitW,
  System,
  SystemW,
};

template <class Wrapper>
struct ClassOf;
template <ClassId Id, class Wrapper, auto Factory>
struct ClassEntry {
  static constexpr ClassId id = Id;
  using type = Wrapper;
  static int32_t create(std::unique_ptr<Wrapper>& out) { return Factory(out); }
};
// A macro: it pastes the class name into the wrapper's and the factory's.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define MORVANE_AGENT_CLASS(Name, Factory) \
  template <>                              \
  struct ClassOf<MRV##Name> : ClassEntry<ClassId::Name, MRV##Name, &MRV##Name::Factory> {}
MORVANE_AGENT_CLASS(Communication, CreateCommunication);
MORVANE_AGENT_CLASS(CommunicationW, CreateCommunicationW);
MORVANE_AGENT_CLASS(CpuSystem, CreateCpuSystem);
MORVANE_AGENT_CLASS(CpuSystemW, CreateCpuSystemW);
MORVANE_AGENT_CLASS(DeviceBlock, CreateDeviceBlock);
MORVANE_AGENT_CLASS(DeviceBlockW, CreateDeviceBlockW);
MORVANE_AGENT_CLASS(DeviceRandomW, CreateDeviceRandomW);
MORVANE_AGENT_CLASS(SpecialUnitW, CreateSpecialUnitW);
MORVANE_AGENT_CLASS(System, CreateSystem);
MORVANE_AGENT_CLASS(SystemW, CreateSystemW);
#undef MORVANE_AGENT_CLASS

using AllClasses =
    std::tuple<MRVCommunication, MRVCommunicationW, MRVCpuSystem, MRVCpuSystemW, MRVDeviceBlock,
               MRVDeviceBlockW, MRVDeviceRandomW, MRVSpecialUnitW, MRVSystem, MRVSystemW>;

// The wrapper and parameter types of a member, or of a free function whose first parameter is
// the wrapper.
template <class Method>
struct Signature;
template <class W, class... P>
struct Signature<int32_t (W::*)(P...)> {
  using Wrapper = W;
  using Params = std::tuple<P...>;
};
template <class W, class... P>
struct Signature<int32_t (*)(W&, P...)> {
  using Wrapper = W;
  using Params = std::tuple<P...>;
};

template <uint16_t Number, auto Method, class... Directions>
struct Operation {
  static constexpr uint16_t number = Number;
  static constexpr auto method = Method;
  using Wrapper = typename Signature<decltype(Method)>::Wrapper;
  using Params = typename Signature<decltype(Method)>::Params;
  using Direction = std::tuple<Directions...>;
  static_assert(std::tuple_size_v<Params> == sizeof...(Directions), "one direction per parameter");
};

// The random read with one array for both 16-bit results: the library refuses it, and the agent
// must hand it the same array twice to hear that refusal.
inline int32_t readDirectSharedArray(MRVDeviceRandomW& random,
                                     const std::vector<OptString>& arrayBitDevice,
                                     const std::vector<OptString>& arrayWordDevice,
                                     const std::vector<OptString>& arrayDWordDevice,
                                     const std::vector<OptString>& arrayQWordDevice,
                                     ErrCheckFlag errorCheck, std::vector<uint16_t>& sharedValue,
                                     std::vector<uint32_t>& arrayDWordValue,
                                     std::vector<uint64_t>& arrayQWordValue) {
  return random.ReadDirect(arrayBitDevice, arrayWordDevice, arrayDWordDevice, arrayQWordDevice,
                           errorCheck, sharedValue, sharedValue, arrayDWordValue, arrayQWordValue);
}

namespace op {

template <class W, class Array>
using ReadBlock = int32_t (W::*)(uint32_t, const String&, std::vector<Array>&);
template <class W, class Array>
using WriteBlock = int32_t (W::*)(const String&, const std::vector<Array>&);

// Numbers from 16 up; the numbers below are the control requests. Never renumber an entry:
// add new ones at the end and raise kProtocolVersion when an entry changes.
using CommunicationOpen = Operation<16, &MRVCommunication::Open, In>;
using CommunicationClose = Operation<17, &MRVCommunication::Close>;
using CommunicationSearch = Operation<18, &MRVCommunication::SearchCpuListOnEther, In, InOut>;
using CommunicationCpuList = Operation<19, &MRVCommunication::GetCpuListOnEther, In, InOut>;
using CommunicationWOpen = Operation<20, &MRVCommunicationW::Open, In>;
using CommunicationWClose = Operation<21, &MRVCommunicationW::Close>;
using CommunicationWSearch = Operation<22, &MRVCommunicationW::SearchCpuListOnEther, In, InOut>;
using CommunicationWCpuList = Operation<23, &MRVCommunicationW::GetCpuListOnEther, In, InOut>;

using CpuSystemAttach = Operation<24, &MRVCpuSystem::Attach, Peer>;
using CpuSystemDetach = Operation<25, &MRVCpuSystem::Detach>;
using CpuSystemIsAccess = Operation<26, &MRVCpuSystem::IsAccess>;
using CpuSystemCheckCPUType = Operation<27, &MRVCpuSystem::CheckCPUType, InOut>;
using CpuSystemProducts = Operation<28, &MRVCpuSystem::GetProductNumberInformation, In, InOut>;
using CpuSystemCpuProduct = Operation<29, &MRVCpuSystem::GetCpuProductNumberInformation, InOut>;
using CpuSystemUnitProducts = Operation<30, &MRVCpuSystem::GetUnitProductNumberInformation, InOut>;
using CpuSystemCCLinkMaster = Operation<31, &MRVCpuSystem::SearchCCLinkMaster, InOut>;

using CpuSystemWAttach = Operation<32, &MRVCpuSystemW::Attach, Peer>;
using CpuSystemWDetach = Operation<33, &MRVCpuSystemW::Detach>;
using CpuSystemWIsAccess = Operation<34, &MRVCpuSystemW::IsAccess>;
using CpuSystemWCheckCPUType = Operation<35, &MRVCpuSystemW::CheckCPUType, InOut>;
using CpuSystemWCpuProduct = Operation<36, &MRVCpuSystemW::GetCpuProductNumberInformation, InOut>;
using CpuSystemWUnitProducts =
    Operation<37, &MRVCpuSystemW::GetUnitProductNumberInformation, InOut>;
using CpuSystemWCCLinkMaster = Operation<38, &MRVCpuSystemW::SearchCCLinkMaster, InOut>;
using CpuSystemWReadSystemInformation = Operation<39, &MRVCpuSystemW::ReadSystemInformation, In>;
using CpuSystemWSystemInformationSize =
    Operation<40, &MRVCpuSystemW::GetSystemInformationSize, InOut>;
using CpuSystemWSystemInformationData =
    Operation<41, &MRVCpuSystemW::GetSystemInformationData, InOut, InOut>;

using DeviceBlockAttach = Operation<42, &MRVDeviceBlock::Attach, Peer>;
using DeviceBlockDetach = Operation<43, &MRVDeviceBlock::Detach>;
using DeviceBlockIsAccess = Operation<44, &MRVDeviceBlock::IsAccess>;
using DeviceBlockRead32 =
    Operation<45, static_cast<ReadBlock<MRVDeviceBlock, uint32_t>>(&MRVDeviceBlock::ReadDirect), In,
              In, Out>;
using DeviceBlockRead64 =
    Operation<46, static_cast<ReadBlock<MRVDeviceBlock, uint64_t>>(&MRVDeviceBlock::ReadDirect), In,
              In, Out>;
using DeviceBlockWrite32 =
    Operation<47, static_cast<WriteBlock<MRVDeviceBlock, uint32_t>>(&MRVDeviceBlock::WriteDirect),
              In, In>;
using DeviceBlockWrite64 =
    Operation<48, static_cast<WriteBlock<MRVDeviceBlock, uint64_t>>(&MRVDeviceBlock::WriteDirect),
              In, In>;

using DeviceBlockWAttach = Operation<49, &MRVDeviceBlockW::Attach, Peer>;
using DeviceBlockWDetach = Operation<50, &MRVDeviceBlockW::Detach>;
using DeviceBlockWIsAccess = Operation<51, &MRVDeviceBlockW::IsAccess>;
using DeviceBlockWRead = Operation<52, &MRVDeviceBlockW::ReadDirect, In, In, Out, In>;
using DeviceBlockWWrite = Operation<53, &MRVDeviceBlockW::WriteDirect, In, In, In>;

using DeviceRandomWAttach = Operation<54, &MRVDeviceRandomW::Attach, Peer>;
using DeviceRandomWDetach = Operation<55, &MRVDeviceRandomW::Detach>;
using DeviceRandomWIsAccess = Operation<56, &MRVDeviceRandomW::IsAccess>;
using DeviceRandomWRead =
    Operation<57, &MRVDeviceRandomW::ReadDirect, In, In, In, In, In, Out, Out, Out, Out>;
using DeviceRandomWReadShared =
    Operation<58, &readDirectSharedArray, In, In, In, In, In, Out, Out, Out>;
using DeviceRandomWReadWord = Operation<59, &MRVDeviceRandomW::ReadWordDirect, In, In, Out>;

using SpecialUnitWAttach = Operation<60, &MRVSpecialUnitW::Attach, Peer>;
using SpecialUnitWDetach = Operation<61, &MRVSpecialUnitW::Detach>;
using SpecialUnitWIsAccess = Operation<62, &MRVSpecialUnitW::IsAccess>;
using SpecialUnitWLastError = Operation<63, &MRVSpecialUnitW::GetLastError>;
using SpecialUnitWSetData = Operation<64, &MRVSpecialUnitW::SetSLMPData, In>;
using SpecialUnitWSendReceive =
    Operation<65, &MRVSpecialUnitW::SLMPCommandSendRecieve, In, In, In, In>;
using SpecialUnitWSize = Operation<66, &MRVSpecialUnitW::GetSLMPSize, InOut>;
using SpecialUnitWData = Operation<67, &MRVSpecialUnitW::GetSLMPData, InOut, InOut, Out>;

using SystemTypeSize = Operation<68, &MRVSystem::GetSupportCpuTypeSizeEX, InOut>;
using SystemType = Operation<69, &MRVSystem::GetSupportCpuTypeEX, In, InOut, InOut>;
using SystemWTypeSize = Operation<70, &MRVSystemW::GetSupportCpuTypeSize, InOut>;
using SystemWType = Operation<71, &MRVSystemW::GetSupportCpuType, In, InOut, InOut>;

using All = std::tuple<
    CommunicationOpen, CommunicationClose, CommunicationSearch, CommunicationCpuList,
    CommunicationWOpen, CommunicationWClose, CommunicationWSearch, CommunicationWCpuList,
    CpuSystemAttach, CpuSystemDetach, CpuSystemIsAccess, CpuSystemCheckCPUType, CpuSystemProducts,
    CpuSystemCpuProduct, CpuSystemUnitProducts, CpuSystemCCLinkMaster, CpuSystemWAttach,
    CpuSystemWDetach, CpuSystemWIsAccess, CpuSystemWCheckCPUType, CpuSystemWCpuProduct,
    CpuSystemWUnitProducts, CpuSystemWCCLinkMaster, CpuSystemWReadSystemInformation,
    CpuSystemWSystemInformationSize, CpuSystemWSystemInformationData, DeviceBlockAttach,
    DeviceBlockDetach, DeviceBlockIsAccess, DeviceBlockRead32, DeviceBlockRead64,
    DeviceBlockWrite32, DeviceBlockWrite64, DeviceBlockWAttach, DeviceBlockWDetach,
    DeviceBlockWIsAccess, DeviceBlockWRead, DeviceBlockWWrite, DeviceRandomWAttach,
    DeviceRandomWDetach, DeviceRandomWIsAccess, DeviceRandomWRead, DeviceRandomWReadShared,
    DeviceRandomWReadWord, SpecialUnitWAttach, SpecialUnitWDetach, SpecialUnitWIsAccess,
    SpecialUnitWLastError, SpecialUnitWSetData, SpecialUnitWSendReceive, SpecialUnitWSize,
    SpecialUnitWData, SystemTypeSize, SystemType, SystemWTypeSize, SystemWType>;

}  // namespace op

inline constexpr uint16_t kFirstOperation = 16;
inline constexpr uint16_t kLastOperation = 71;

}  // namespace Morvane::protocol
