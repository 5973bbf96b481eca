// MRVDeviceBlockW: block reads and writes of device memory, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// Block reads and writes of PLC device memory; UTF-16 device names (wraps ESDeviceBlockW).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server. Attach it to an open MRVCommunicationW first.
class MRVDeviceBlockW {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVDevBlkW is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateDeviceBlockW(std::unique_ptr<MRVDeviceBlockW>& pMRVDevBlkW);

  MRVDeviceBlockW(const MRVDeviceBlockW&) = delete;
  MRVDeviceBlockW& operator=(const MRVDeviceBlockW&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVDeviceBlockW();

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

  // strDevice goes as UTF-16 text, unit for unit, for the call only.

  /// Reads dwLength elements starting at the device that strDevice names. arrayValue is
  /// replaced, before the server is called and whatever the result, by dwLength zero elements,
  /// lent to the server to fill in place for the call (no buffer when dwLength is 0). With
  /// bitDevice the server is told dwLength x 16 points; the array still has dwLength elements.
  /// @return the server's code.
  /// @throws AllocationError (a std::bad_alloc), before the server is called and with arrayValue
  ///         unchanged, for an array that cannot be made or a point count over 32 bits.
  int32_t ReadDirect(uint32_t dwLength, const String& strDevice, std::vector<uint64_t>& arrayValue,
                     bool bitDevice);
  /// Writes the elements of arrayValue through a buffer that this call owns; arrayValue is
  /// unchanged. With bitDevice the count and the buffer are 16 times the array's length, the
  /// tail zero; an empty array writes the count 0.
  /// @return the server's code.
  /// @throws AllocationError, before the server is called, for a buffer that cannot be made or a
  ///         point count over 32 bits.
  int32_t WriteDirect(const String& strDevice, const std::vector<uint64_t>& arrayValue,
                      bool bitDevice);

 private:
  friend struct detail::Factory;
  explicit MRVDeviceBlockW(detail::ServerObject object);

  detail::ServerObject _pESDevBlkW;
};

}  // namespace Morvane
