// MRVSpecialUnitW: SLMP pass-through to the units of the PLC system, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVSpecialUnitW {
 public:
  // Creates the server object. pMRVSpUnW is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateSpecialUnitW(std::unique_ptr<MRVSpecialUnitW>& pMRVSpUnW);

  MRVSpecialUnitW(const MRVSpecialUnitW&) = delete;
  MRVSpecialUnitW& operator=(const MRVSpecialUnitW&) = delete;
  ~MRVSpecialUnitW();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  // Binds the server object to the connection of mrvCommW; the wrapper keeps no reference
  // to it. A released communication object hands the server a null pointer.
  int32_t Attach(const MRVCommunicationW& mrvCommW);
  int32_t Detach();
  // The server's access test: 0 when no access is under way.
  int32_t IsAccess();

  // The server object's last error value, unchanged.
  int32_t GetLastError();
  // Hands the request bytes to the server object, which copies them during the call; slmpData
  // is lent for this call only and never changed. -1, without a server call, when it is empty.
  int32_t SetSLMPData(const std::vector<uint8_t>& slmpData);
  // Sends the stored request to the unit named by the numbers, passed on unchanged.
  int32_t SLMPCommandSendRecieve(int32_t networkNumber, int32_t stationNumber, int32_t ioNumber,
                                 int32_t bufSize);
  // Lends size to the server, which writes the answer's size there; the library never does.
  int32_t GetSLMPSize(int32_t& size);
  // Replaces slmpData with a new zero-filled array of size bytes (the value on entry) and lends
  // it, offset and size to the server for the call; the array keeps that length whatever the
  // server writes back into size. size 0 gives an empty array and -1 without a server call.
  // Throws std::length_error for a negative size and std::bad_alloc when the array cannot be
  // made; slmpData is unchanged then and the server is not called.
  int32_t GetSLMPData(int32_t& offset, int32_t& size, std::vector<uint8_t>& slmpData);

 private:
  friend struct detail::Factory;
  explicit MRVSpecialUnitW(detail::ServerObject object);

  detail::ServerObject _pESSpUnW;
};

}  // namespace Morvane
