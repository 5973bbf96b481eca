// MRVCommunication: the connection to one PLC CPU, ANSI text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

/// The connection to one PLC CPU, exchanging ANSI text with the server (wraps ESCommunication).
///
/// Owns one server object and releases it exactly once, by Dispose() or on destruction. Every
/// operation but Dispose() and pESComm() throws ObjectReleasedError once the wrapper is
/// released, and then reaches no server. The working wrappers of the ANSI kind (MRVCpuSystem,
/// MRVDeviceBlock) attach to it.
class MRVCommunication {
 public:
  /// Creates the server object through the COM runtime; the calling thread must be set up for
  /// COM. pMRVComm is cleared first and holds the new wrapper, which the caller owns, only when
  /// the result is 0.
  /// @return 0, or the runtime's code unchanged (for example 0x80040154 for a class that is not
  ///         registered, 0x800401F0 on a thread not set up for COM).
  static int32_t CreateCommunication(std::unique_ptr<MRVCommunication>& pMRVComm);

  MRVCommunication(const MRVCommunication&) = delete;
  MRVCommunication& operator=(const MRVCommunication&) = delete;
  /// Releases the server object unless Dispose() already did.
  ~MRVCommunication();

  /// Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  /// The raw ESCommunication pointer, lent without a reference; null once released.
  void* pESComm() const;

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
  /// (ConnectType Ether, addresses, name, label and comment), whatever the server's code.
  /// @return the server's code.
  /// @throws AllocationError (a std::bad_alloc), before the server is called and with cpuList
  ///         unchanged, for a negative count or one whose buffer would not fit in 32 bits.
  /// @throws std::invalid_argument when a text of the answer cannot be converted from the ANSI
  ///         code page; cpuList is then unchanged.
  int32_t GetCpuListOnEther(int32_t cpuListCount, std::vector<CPUINFO>& cpuList);

 private:
  friend struct detail::Factory;
  explicit MRVCommunication(detail::ServerObject object);

  detail::ServerObject _pESComm;
};

}  // namespace Morvane
