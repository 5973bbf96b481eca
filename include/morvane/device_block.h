// MRVDeviceBlock: block reads and writes of device memory, ANSI text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// Block reads and writes of PLC device memory; ANSI device names (wraps ESDeviceBlock).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server. Attach it to an open MRVCommunication first.
class MRVDeviceBlock {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVDevBlk is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateDeviceBlock(std::unique_ptr<MRVDeviceBlock>& pMRVDevBlk);

  MRVDeviceBlock(const MRVDeviceBlock&) = delete;
  MRVDeviceBlock& operator=(const MRVDeviceBlock&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVDeviceBlock();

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

  // Every read and write below: strDevice goes as ANSI text in the calling thread's code page,
  // converted for the call only; a character that the code page lacks goes as its default
  // character, with no best-fit mapping, and a name that the code page refuses raises
  // std::invalid_argument before the caller's array is touched. A buffer that cannot be made
  // (also a count that does not fit in 32 bits) raises AllocationError, a std::bad_alloc,
  // before the server is called.

  /// Reads dwLength elements starting at the device that strDevice names. arrayValue is
  /// replaced, before the server is called and whatever the result, by dwLength zero elements,
  /// lent to the server to fill in place for the call (no buffer when dwLength is 0).
  /// @return the server's code.
  /// @throws std::invalid_argument for a name the ANSI code page refuses, and AllocationError
  ///         for an array that cannot be made; arrayValue is then unchanged.
  int32_t ReadDirect(uint32_t dwLength, const String& strDevice, std::vector<uint32_t>& arrayValue);
  /// As above, through a buffer of the server's 32-bit elements that this call owns; each value
  /// comes back widened with its upper 32 bits zero.
  /// @return the server's code.
  /// @throws std::invalid_argument for a name the ANSI code page refuses (arrayValue unchanged);
  ///         AllocationError for an array that cannot be made (arrayValue unchanged) or for the
  ///         buffer (arrayValue, replaced before the buffer is made, then holds zeros).
  int32_t ReadDirect(uint32_t dwLength, const String& strDevice, std::vector<uint64_t>& arrayValue);
  /// Writes the elements of arrayValue starting at the device that strDevice names; the array is
  /// lent to the server for the call and unchanged.
  /// @return the server's code.
  /// @throws std::out_of_range when arrayValue is empty; std::invalid_argument for a name the
  ///         ANSI code page refuses; nothing reaches the server then.
  int32_t WriteDirect(const String& strDevice, const std::vector<uint32_t>& arrayValue);
  /// Writes the low 32 bits of each element through a buffer that this call owns; the upper bits
  /// are dropped unchecked, and an empty array writes the count 0. arrayValue is unchanged.
  /// @return the server's code.
  /// @throws std::invalid_argument for a name the ANSI code page refuses, and AllocationError
  ///         for a buffer that cannot be made; nothing reaches the server then.
  int32_t WriteDirect(const String& strDevice, const std::vector<uint64_t>& arrayValue);

 private:
  friend struct detail::Factory;
  explicit MRVDeviceBlock(detail::ServerObject object);

  detail::ServerObject _pESDevBlk;
};

}  // namespace Morvane
