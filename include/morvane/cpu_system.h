// MRVCpuSystem: what the connected CPU reports about itself and its base, ANSI text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVCpuSystem {
 public:
  // Creates the server object. pMRVCpuSys is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateCpuSystem(std::unique_ptr<MRVCpuSystem>& pMRVCpuSys);

  MRVCpuSystem(const MRVCpuSystem&) = delete;
  MRVCpuSystem& operator=(const MRVCpuSystem&) = delete;
  ~MRVCpuSystem();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  // Binds the server object to the connection of mrvComm; the wrapper keeps no reference
  // to it. A released communication object hands the server a null pointer.
  int32_t Attach(const MRVCommunication& mrvComm);
  int32_t Detach();
  // The server's access test: 0 when no access is under way.
  int32_t IsAccess();

  // Sets cpuName to the CPU's model name, at most 255 characters; on a code other than 0 it is
  // the empty string. Returns the server's code.
  int32_t CheckCPUType(String& cpuName);
  // Replaces productNumInfos with the entries of the server's product-number table for
  // unitNumber (passed on unchanged; -1 asks for the whole system), in the table's order.
  // Returns 0, the server's code, or -1 for a malformed table; on failure the array is empty.
  int32_t GetProductNumberInformation(int32_t unitNumber,
                                      std::vector<ProductNumInfo>& productNumInfos);
  // Sets productNum to the product number of the first entry of the whole system whose start
  // I/O number is the CPU's (0x3E0), or to the empty string. Returns the table's code.
  int32_t GetCpuProductNumberInformation(String& productNum);
  // Replaces productNumInfos with every entry of the whole system that is not the CPU's, in
  // the table's order. Returns the table's code; on failure the array is empty.
  int32_t GetUnitProductNumberInformation(std::vector<ProductNumInfo>& productNumInfos);
  // Empties unitList, then lists the L- and Q-series units of slots 0 to 63 that the model
  // table names, with their start I/O number, serial number and product number (the last unit
  // product number with the same start I/O number). Returns the code of the first of the two
  // server operations that failed, else that of the unit product numbers.
  int32_t SearchCCLinkMaster(std::vector<PlcUnitInfo>& unitList);

 private:
  friend struct detail::Factory;
  explicit MRVCpuSystem(detail::ServerObject object);

  detail::ServerObject _pESCpuSys;
};

}  // namespace Morvane
