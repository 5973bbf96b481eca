// MRVCpuSystem: what the connected CPU reports about itself and its base, ANSI text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// What the connected CPU reports about itself and its base: model name, product numbers, the
/// CC-Link masters on the base; ANSI text (wraps ESCpuSystem).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server. Attach it to an open MRVCommunication first.
class MRVCpuSystem {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVCpuSys is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateCpuSystem(std::unique_ptr<MRVCpuSystem>& pMRVCpuSys);

  MRVCpuSystem(const MRVCpuSystem&) = delete;
  MRVCpuSystem& operator=(const MRVCpuSystem&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVCpuSystem();

  /// Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  /// Binds the server object to the connection of mrvComm; the wrapper keeps no reference
  /// to it. A released communication object hands the server a null pointer.
  /// @return the server's code.
  int32_t Attach(const MRVCommunication& mrvComm);
  /// Unbinds the server object from its connection.
  /// @return the server's code.
  int32_t Detach();
  /// The server's access test.
  /// @return 0 when no access is under way, otherwise the server's value.
  int32_t IsAccess();

  /// Sets cpuName to the CPU's model name, at most 255 bytes of ANSI text (a character cut
  /// there is left out); on a code other than 0 it is the empty string.
  /// @return the server's code.
  /// @throws std::invalid_argument when the name cannot be converted from the ANSI code page.
  int32_t CheckCPUType(String& cpuName);
  /// Replaces productNumInfos with the entries of the server's product-number table for
  /// unitNumber (passed on unchanged; -1 asks for the whole system), in the table's order.
  /// @return 0, the server's code, or -1 (the library's own) for a malformed table; on any
  ///         code but 0 the array is empty.
  /// @throws AllocationError when the table's buffer cannot be made, and std::invalid_argument
  ///         when a product number cannot be converted from the ANSI code page; the array is
  ///         then empty.
  int32_t GetProductNumberInformation(int32_t unitNumber,
                                      std::vector<ProductNumInfo>& productNumInfos);
  /// Sets productNum to the product number of the first entry of the whole system whose start
  /// I/O number is the CPU's (0x3E0), or to the empty string.
  /// @return the code of GetProductNumberInformation (0, the server's, or -1).
  /// @throws what GetProductNumberInformation throws; productNum is then unchanged.
  int32_t GetCpuProductNumberInformation(String& productNum);
  /// Replaces productNumInfos with every entry of the whole system that is not the CPU's, in
  /// the table's order.
  /// @return the code of GetProductNumberInformation; on any code but 0 the array is empty.
  /// @throws what GetProductNumberInformation throws; the array is then unchanged.
  int32_t GetUnitProductNumberInformation(std::vector<ProductNumInfo>& productNumInfos);
  /// Empties unitList, then lists the L- and Q-series units of slots 0 to 63 that the model
  /// table names, with their start I/O number, serial number and product number (the last unit
  /// product number with the same start I/O number).
  /// @return the code of the first of the two server operations that failed, else that of the
  ///         unit product numbers.
  /// @throws std::invalid_argument when a model name, serial number or product number cannot be
  ///         converted from the ANSI code page, and AllocationError; unitList is then empty.
  int32_t SearchCCLinkMaster(std::vector<PlcUnitInfo>& unitList);

 private:
  friend struct detail::Factory;
  explicit MRVCpuSystem(detail::ServerObject object);

  detail::ServerObject _pESCpuSys;
};

}  // namespace Morvane
