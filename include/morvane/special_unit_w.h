// MRVSpecialUnitW: SLMP pass-through to the units of the PLC system, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/communication_w.h>
#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// SLMP pass-through to a unit of the PLC system: store a request, send it, fetch the answer
/// (wraps ESSpecialUnitW).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server. Attach it to an open MRVCommunicationW first.
class MRVSpecialUnitW {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVSpUnW is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateSpecialUnitW(std::unique_ptr<MRVSpecialUnitW>& pMRVSpUnW);

  MRVSpecialUnitW(const MRVSpecialUnitW&) = delete;
  MRVSpecialUnitW& operator=(const MRVSpecialUnitW&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVSpecialUnitW();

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

  /// The server object's last error value.
  /// @return that value, unchanged.
  int32_t GetLastError();
  /// Hands the request bytes to the server object, which copies them during the call; slmpData
  /// is lent for this call only and never changed.
  /// @return the server's code, or -1 (the library's own), without a server call, when slmpData
  ///         is empty.
  int32_t SetSLMPData(const std::vector<uint8_t>& slmpData);
  /// Sends the stored request to the unit named by the numbers, passed on unchanged with bufSize.
  /// @return the server's code.
  int32_t SLMPCommandSendRecieve(int32_t networkNumber, int32_t stationNumber, int32_t ioNumber,
                                 int32_t bufSize);
  /// Lends size to the server, which writes the answer's size there; the library never does.
  /// @return the server's code.
  int32_t GetSLMPSize(int32_t& size);
  /// Replaces slmpData with a new zero-filled array of size bytes (the value on entry) and lends
  /// it, offset and size to the server for the call; the array keeps that length whatever the
  /// server writes back into size.
  /// @return the server's code; for size 0 an empty array and -1 (the library's own) without a
  ///         server call.
  /// @throws std::length_error for a negative size and AllocationError (a std::bad_alloc) when
  ///         the array cannot be made; slmpData is unchanged then and the server is not called.
  int32_t GetSLMPData(int32_t& offset, int32_t& size, std::vector<uint8_t>& slmpData);

 private:
  friend struct detail::Factory;
  explicit MRVSpecialUnitW(detail::ServerObject object);

  detail::ServerObject _pESSpUnW;
};

}  // namespace Morvane
