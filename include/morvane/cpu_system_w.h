// MRVCpuSystemW: what the connected CPU reports about itself and its base, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

// The slot table decoded from the CPU's system information; internal to the library.
class IqrSlotInfo;

/// What the connected CPU reports about itself and its base: model name, product numbers from
/// the slot table, the CC-Link masters on the base, raw system information; UTF-16 text (wraps
/// ESCpuSystemW).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server. Attach it to an open MRVCommunicationW first.
///
/// The slot table behind the product numbers and the CC-Link master search is read with a wait:
/// after the requests the library sleeps 1 ms before each poll of the access test and gives up
/// with -1 at the 2001st busy reply.
class MRVCpuSystemW {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVCpuSysW is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateCpuSystemW(std::unique_ptr<MRVCpuSystemW>& pMRVCpuSysW);

  MRVCpuSystemW(const MRVCpuSystemW&) = delete;
  MRVCpuSystemW& operator=(const MRVCpuSystemW&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVCpuSystemW();

  /// Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  /// Binds the server object to the connection of mrvCommW; the wrapper keeps no reference
  /// to it. A released communication object hands the server a null pointer.
  /// @return the server's code.
  int32_t Attach(const MRVCommunicationW& mrvCommW);
  /// Unbinds the server object from its connection.
  /// @return the server's code.
  int32_t Detach();
  /// The server's access test.
  /// @return 0 when no access is under way, otherwise the server's value.
  int32_t IsAccess();

  /// Sets cpuName to the CPU's model name, at most 255 UTF-16 units (a high surrogate cut there
  /// from its low one is left out); on a code other than 0 it is the empty string.
  /// @return the server's code.
  int32_t CheckCPUType(String& cpuName);
  /// Sets productNum to the product number at the first position of the slot table whose start
  /// I/O number is the CPU's (0x3E0), or to the empty string.
  /// @return the slot table's code: 0, the server's code, or -1 (the library's own) for an
  ///         access wait that ran out or a malformed answer.
  /// @throws AllocationError for an answer size that cannot be allocated (a negative one).
  int32_t GetCpuProductNumberInformation(String& productNum);
  /// Replaces productNumInfos with one record per active unit position 1 to 64 that is not the
  /// CPU's, numbered from slot 0, in slot order.
  /// @return the slot table's code as above; on any code but 0 the array is empty.
  /// @throws AllocationError for an answer size that cannot be allocated (a negative one).
  int32_t GetUnitProductNumberInformation(std::vector<ProductNumInfo>& productNumInfos);
  /// Appends to unitList, after what it already holds, the IQR-series units at the active
  /// positions 1 to 64 of a fresh slot table that the model table names.
  /// @return the slot table's code as above; on any code but 0 nothing is appended.
  /// @throws AllocationError for an answer size that cannot be allocated (a negative one).
  int32_t SearchCCLinkMaster(std::vector<PlcUnitInfo>& unitList);

  /// Hands the server one 16-byte request record per element of sysInfos, all four optionData
  /// elements included; the records live for the call and sysInfos is only read. Does not wait:
  /// poll IsAccess until it gives 0 before fetching the answer.
  /// @return the server's code.
  int32_t ReadSystemInformation(const std::vector<SYSTEMINFORMATION>& sysInfos);
  /// Lends &lplSize to the server, which writes the answer's byte size into it.
  /// @return the server's code.
  int32_t GetSystemInformationSize(int32_t& lplSize);
  /// Lends the caller's array and &lplSize to the server, which writes the answer into the array
  /// in place and may change lplSize; the array keeps its length.
  /// @return the server's code.
  /// @throws std::out_of_range, before the server is called, for an empty array or an lplSize
  ///         larger than the array.
  int32_t GetSystemInformationData(std::vector<uint8_t>& lpucSystemInformationData,
                                   int32_t& lplSize);

 private:
  friend struct detail::Factory;
  explicit MRVCpuSystemW(detail::ServerObject object);

  // Reads the slot table into slotInfo in place for the public operation named `operation`,
  // which every error message names: 0, the server's code, or -1 for an access wait that ran
  // out or a malformed answer; the table changes only on 0.
  int32_t GetSlotInformation(const char* operation, IqrSlotInfo& slotInfo);

  detail::ServerObject _pESCpuSysW;
};

}  // namespace Morvane
