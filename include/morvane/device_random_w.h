// MRVDeviceRandomW: random reads of scattered devices, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// Random reads of scattered PLC devices in one request; UTF-16 device names (wraps
/// ESDeviceRandomW).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server. Attach it to an open MRVCommunicationW first.
class MRVDeviceRandomW {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVDevRndW is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateDeviceRandomW(std::unique_ptr<MRVDeviceRandomW>& pMRVDevRndW);

  MRVDeviceRandomW(const MRVDeviceRandomW&) = delete;
  MRVDeviceRandomW& operator=(const MRVDeviceRandomW&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVDeviceRandomW();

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

  /// Reads the devices named in the four lists (bit, word, double word, quad word) in one
  /// request; an empty list reads nothing of its kind, and an absent entry is skipped but
  /// counted. The names go as UTF-16 text and the lists are only read. errorCheck goes to the
  /// server unchanged. Before the server is called, and whatever the result, each result array
  /// is replaced by zero elements, one per entry of its list, and lent to the server to fill in
  /// place for the call.
  /// @return the server's code.
  /// @throws AllocationError (a std::bad_alloc) for a buffer that cannot be made, and
  ///         std::invalid_argument when arrayBitValue and arrayWordValue are one and the same
  ///         array; both before the server is called, with every result array unchanged.
  int32_t ReadDirect(const std::vector<OptString>& arrayBitDevice,
                     const std::vector<OptString>& arrayWordDevice,
                     const std::vector<OptString>& arrayDWordDevice,
                     const std::vector<OptString>& arrayQWordDevice, ErrCheckFlag errorCheck,
                     std::vector<uint16_t>& arrayBitValue, std::vector<uint16_t>& arrayWordValue,
                     std::vector<uint32_t>& arrayDWordValue,
                     std::vector<uint64_t>& arrayQWordValue);
  /// The same request for word devices alone: arrayWordValue is replaced by one zero element per
  /// entry of arrayWordDevice and filled in place.
  /// @return the server's code.
  /// @throws AllocationError, before the server is called, with arrayWordValue unchanged.
  int32_t ReadWordDirect(const std::vector<OptString>& arrayWordDevice, ErrCheckFlag errorCheck,
                         std::vector<uint16_t>& arrayWordValue);

 private:
  friend struct detail::Factory;
  explicit MRVDeviceRandomW(detail::ServerObject object);

  detail::ServerObject _pESDevRndW;
};

}  // namespace Morvane
