// MRVCommunicationW: the connection to one PLC CPU, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// The connection to one PLC CPU, exchanging UTF-16 text with the server (wraps ESCommunicationW).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() and pESCommW() throws ObjectReleasedError once the wrapper is
/// released, and then reaches no server. The working wrappers of the Unicode kind (MRVCpuSystemW,
/// MRVDeviceBlockW, MRVDeviceRandomW, MRVSpecialUnitW) attach to it.
class MRVCommunicationW {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVCommW is cleared first and holds the new wrapper, which the caller owns, only when
  /// the result is 0.
  /// @return 0, or the runtime's code unchanged (for example 0x80040154 for a class that is not
  ///         registered, 0x800401F0 on a thread not set up for COM).
  static int32_t CreateCommunicationW(std::unique_ptr<MRVCommunicationW>& pMRVCommW);

  MRVCommunicationW(const MRVCommunicationW&) = delete;
  MRVCommunicationW& operator=(const MRVCommunicationW&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVCommunicationW();

  /// Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  /// The raw ESCommunicationW pointer, lent without a reference; null once released.
  void* pESCommW() const;

  /// Opens the connection described by ecmOpen, which is only read. For TCP/IP and UDP/IP the
  /// host address text is made from the first four bytes of lpszHostAddress and lives only
  /// until the server returns.
  /// @return the server's code.
  /// @throws NullReferenceError when lpszHostAddress is absent and the protocol needs it;
  ///         std::out_of_range when it has fewer than four bytes (nothing reaches the server).
  int32_t Open(const ECMOPEN& ecmOpen);
  /// Closes the connection.
  /// @return the server's code.
  int32_t Close();

  /// Asks the server to search the local Ethernet for CPUs for up to timeOut. cpuListCount is
  /// lent to the server, which writes the number found into it; the library never writes it.
  /// @return the server's code.
  int32_t SearchCpuListOnEther(int32_t timeOut, int32_t& cpuListCount);
  /// Fetches cpuListCount found CPUs and replaces cpuList with a new list of that many records
  /// (ConnectType Ether, addresses, name, label and comment; a label or comment the server holds
  /// no text for is absent), whatever the server's code. The texts the server points to stay
  /// its own; they are copied at once.
  /// @return the server's code.
  /// @throws AllocationError (a std::bad_alloc), before the server is called and with cpuList
  ///         unchanged, for a negative count or one whose buffer would not fit in 32 bits.
  int32_t GetCpuListOnEther(int32_t cpuListCount, std::vector<CPUINFO>& cpuList);

 private:
  friend struct detail::Factory;
  explicit MRVCommunicationW(detail::ServerObject object);

  detail::ServerObject _pESCommW;
};

}  // namespace Morvane
