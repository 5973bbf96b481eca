// MRVSystem: the catalogue of supported CPU types, ANSI text; needs no connection.
#pragma once

#include <cstdint>
#include <memory>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// The catalogue of CPU types that the server supports, ANSI text; needs no connection and no
/// attach (wraps ESSystem).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() throws ObjectReleasedError once the wrapper is released, and then
/// reaches no server.
class MRVSystem {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVSys is cleared first and holds the new wrapper, which the caller owns, only
  /// when the result is 0.
  /// @return 0, or the runtime's code unchanged.
  static int32_t CreateSystem(std::unique_ptr<MRVSystem>& pMRVSys);

  MRVSystem(const MRVSystem&) = delete;
  MRVSystem& operator=(const MRVSystem&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVSystem();

  /// Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  /// Lends typeSize to the server, which writes the number of supported CPU types there; the
  /// library never writes it.
  /// @return the server's code.
  int32_t GetSupportCpuTypeSizeEX(int32_t& typeSize);
  /// One entry of the catalogue. index picks the entry and reaches the server unchanged,
  /// unchecked. cpuTypeNum is lent to the server, which writes the type number there.
  /// cpuTypeStr is replaced whatever the result: std::nullopt when the server hands back no
  /// text, otherwise a copy of its ANSI text, taken at once and converted from the calling
  /// thread's code page; the text stays the server's.
  /// @return the server's code.
  /// @throws std::invalid_argument, after the server call, when the text cannot be converted;
  ///         cpuTypeStr keeps its old value then, and cpuTypeNum holds what the server wrote.
  int32_t GetSupportCpuTypeEX(int32_t index, int32_t& cpuTypeNum, OptString& cpuTypeStr);

 private:
  friend struct detail::Factory;
  explicit MRVSystem(detail::ServerObject object);

  detail::ServerObject _pESSys;
};

}  // namespace Morvane
