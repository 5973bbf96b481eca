// MRVDeviceRandomW: random reads of scattered devices, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVDeviceRandomW {
 public:
  // Creates the server object. pMRVDevRndW is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateDeviceRandomW(std::unique_ptr<MRVDeviceRandomW>& pMRVDevRndW);

  MRVDeviceRandomW(const MRVDeviceRandomW&) = delete;
  MRVDeviceRandomW& operator=(const MRVDeviceRandomW&) = delete;
  ~MRVDeviceRandomW();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  // Binds the server object to the connection of mrvCommW; the wrapper keeps no reference
  // to it. A released communication object hands the server a null pointer.
  int32_t Attach(const MRVCommunicationW& mrvCommW);
  int32_t Detach();
  // The server's access test: 0 when no access is under way.
  int32_t IsAccess();

  // Throws ObjectReleasedError once the wrapper is released; before the server is called,
  // std::bad_alloc for a buffer that cannot be made (the caller's arrays are then unchanged) and
  // std::invalid_argument when arrayBitValue and arrayWordValue are one and the same array.
  //
  // Reads the devices named in the four lists (bit, word, double word, quad word) in one
  // request; an empty list reads nothing of its kind, and an absent entry is skipped but
  // counted. errorCheck goes to the server unchanged. Before the server is called, and whatever
  // the result, each result array is replaced by zero elements, one per entry of its list, and
  // lent to the server to fill in place for the call.
  int32_t ReadDirect(const std::vector<OptString>& arrayBitDevice,
                     const std::vector<OptString>& arrayWordDevice,
                     const std::vector<OptString>& arrayDWordDevice,
                     const std::vector<OptString>& arrayQWordDevice, ErrCheckFlag errorCheck,
                     std::vector<uint16_t>& arrayBitValue, std::vector<uint16_t>& arrayWordValue,
                     std::vector<uint32_t>& arrayDWordValue,
                     std::vector<uint64_t>& arrayQWordValue);
  // The same request for word devices alone.
  int32_t ReadWordDirect(const std::vector<OptString>& arrayWordDevice, ErrCheckFlag errorCheck,
                         std::vector<uint16_t>& arrayWordValue);

 private:
  friend struct detail::Factory;
  explicit MRVDeviceRandomW(detail::ServerObject object);

  detail::ServerObject _pESDevRndW;
};

}  // namespace Morvane
