// MRVDeviceBlockW: block reads and writes of device memory, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVDeviceBlockW {
 public:
  // Creates the server object. pMRVDevBlkW is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateDeviceBlockW(std::unique_ptr<MRVDeviceBlockW>& pMRVDevBlkW);

  MRVDeviceBlockW(const MRVDeviceBlockW&) = delete;
  MRVDeviceBlockW& operator=(const MRVDeviceBlockW&) = delete;
  ~MRVDeviceBlockW();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  // Binds the server object to the connection of mrvCommW; the wrapper keeps no reference
  // to it. A released communication object hands the server a null pointer.
  int32_t Attach(const MRVCommunicationW& mrvCommW);
  int32_t Detach();
  // The server's access test: 0 when no access is under way.
  int32_t IsAccess();

  // Every operation below throws ObjectReleasedError once the wrapper is released, and
  // std::bad_alloc, before the server is called, for a buffer that cannot be made (also a
  // count that does not fit in 32 bits).

  // Reads dwLength elements starting at the device that strDevice names. arrayValue is replaced,
  // before the server is called and whatever the result, by dwLength zero elements, lent to the
  // server to fill in place for the call (no buffer when dwLength is 0). With bitDevice the
  // server is told dwLength x 16 points; the array still has dwLength elements.
  int32_t ReadDirect(uint32_t dwLength, const String& strDevice, std::vector<uint64_t>& arrayValue,
                     bool bitDevice);
  // Writes the elements of arrayValue, unchanged, through a buffer that this call owns. With
  // bitDevice the count and the buffer are 16 times the array's length, the tail zero; an empty
  // array writes the count 0.
  int32_t WriteDirect(const String& strDevice, const std::vector<uint64_t>& arrayValue,
                      bool bitDevice);

 private:
  friend struct detail::Factory;
  explicit MRVDeviceBlockW(detail::ServerObject object);

  detail::ServerObject _pESDevBlkW;
};

}  // namespace Morvane
