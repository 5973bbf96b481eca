// MRVSystemW: the catalogue of supported CPU types, Unicode text; needs no connection.
#pragma once

#include <cstdint>
#include <memory>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// The catalogue of CPU types that the server supports, UTF-16 text; needs no connection and no
/// attach (wraps ESSystemW).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server.
class MRVSystemW {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVSysW is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateSystemW(std::unique_ptr<MRVSystemW>& pMRVSysW);

  MRVSystemW(const MRVSystemW&) = delete;
  MRVSystemW& operator=(const MRVSystemW&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVSystemW();

  /// Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  /// Lends typeSize to the server, which writes the number of supported CPU types there; the
  /// library never writes it.
  /// @return the server's code.
  int32_t GetSupportCpuTypeSize(int32_t& typeSize);
  /// One entry of the catalogue. index picks the entry and reaches the server unchanged,
  /// unchecked. cpuTypeNum is lent to the server, which writes the type number there.
  /// cpuTypeStr is replaced whatever the result: std::nullopt when the server hands back no
  /// text, otherwise a copy of its UTF-16 text, taken at once; the text stays the server's.
  /// @return the server's code.
  int32_t GetSupportCpuType(int32_t index, int32_t& cpuTypeNum, OptString& cpuTypeStr);

 private:
  friend struct detail::Factory;
  explicit MRVSystemW(detail::ServerObject object);

  detail::ServerObject _pESSysW;
};

}  // namespace Morvane
