// MRVDeviceBlock: block reads and writes of device memory, ANSI text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVDeviceBlock {
 public:
  // Creates the server object. pMRVDevBlk is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateDeviceBlock(std::unique_ptr<MRVDeviceBlock>& pMRVDevBlk);

  MRVDeviceBlock(const MRVDeviceBlock&) = delete;
  MRVDeviceBlock& operator=(const MRVDeviceBlock&) = delete;
  ~MRVDeviceBlock();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  // Binds the server object to the connection of mrvComm; the wrapper keeps no reference
  // to it. A released communication object hands the server a null pointer.
  int32_t Attach(const MRVCommunication& mrvComm);
  int32_t Detach();
  // The server's access test: 0 when no access is under way.
  int32_t IsAccess();

  // Every operation below throws ObjectReleasedError once the wrapper is released, and
  // std::bad_alloc, before the server is called, for a buffer that cannot be made (also a
  // count that does not fit in 32 bits). strDevice goes as ANSI text: a name that the code
  // page refuses raises std::invalid_argument before the caller's array is touched.

  // Reads dwLength elements starting at the device that strDevice names. arrayValue is replaced,
  // before the server is called and whatever the result, by dwLength zero elements, lent to the
  // server to fill in place for the call (no buffer when dwLength is 0).
  int32_t ReadDirect(uint32_t dwLength, const String& strDevice, std::vector<uint32_t>& arrayValue);
  // As above, through a buffer of the server's 32-bit elements that this call owns; each value
  // comes back widened with its upper 32 bits zero. arrayValue is replaced before that buffer is
  // made, so it holds zeros when the buffer cannot be made.
  int32_t ReadDirect(uint32_t dwLength, const String& strDevice, std::vector<uint64_t>& arrayValue);
  // Writes the elements of arrayValue starting at the device that strDevice names; the array is
  // lent to the server for the call and unchanged. Throws std::out_of_range when it is empty.
  int32_t WriteDirect(const String& strDevice, const std::vector<uint32_t>& arrayValue);
  // Writes the low 32 bits of each element through a buffer that this call owns; the upper bits
  // are dropped unchecked, and an empty array writes the count 0.
  int32_t WriteDirect(const String& strDevice, const std::vector<uint64_t>& arrayValue);

 private:
  friend struct detail::Factory;
  explicit MRVDeviceBlock(detail::ServerObject object);

  detail::ServerObject _pESDevBlk;
};

}  // namespace Morvane
