// MRVCpuSystem: what the connected CPU reports about itself and its base, ANSI text.
#pragma once

#include <cstdint>
#include <memory>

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

 private:
  friend struct detail::Factory;
  explicit MRVCpuSystem(detail::ServerObject object);

  detail::ServerObject _pESCpuSys;
};

}  // namespace Morvane
