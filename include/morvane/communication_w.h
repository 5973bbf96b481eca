// MRVCommunicationW: the connection to one PLC CPU, Unicode text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVCommunicationW {
 public:
  // Creates the server object. pMRVCommW is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateCommunicationW(std::unique_ptr<MRVCommunicationW>& pMRVCommW);

  MRVCommunicationW(const MRVCommunicationW&) = delete;
  MRVCommunicationW& operator=(const MRVCommunicationW&) = delete;
  ~MRVCommunicationW();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  // The raw ESCommunicationW pointer, lent without a reference; null once released.
  void* pESCommW() const;

  // Opens the connection described by ecmOpen, which is only read. For TCP/IP and UDP/IP the
  // host address text is made from the first four bytes of lpszHostAddress and lives only
  // until the server returns: NullReferenceError when it is absent, std::out_of_range when it
  // has fewer than four bytes, and then nothing reaches the server. Returns the server's code.
  int32_t Open(const ECMOPEN& ecmOpen);
  // Closes the connection; returns the server's code.
  int32_t Close();

  // Asks the server to search the local Ethernet for CPUs. cpuListCount is lent to the server,
  // which writes the number found into it; the library never writes it itself.
  int32_t SearchCpuListOnEther(int32_t timeOut, int32_t& cpuListCount);
  // Fetches cpuListCount found CPUs and replaces cpuList with a new list of that many records,
  // whatever the server's code. A negative count, or one whose buffer would not fit in 32 bits,
  // raises std::bad_alloc before the server is called and leaves cpuList as it was.
  int32_t GetCpuListOnEther(int32_t cpuListCount, std::vector<CPUINFO>& cpuList);

 private:
  friend struct detail::Factory;
  explicit MRVCommunicationW(detail::ServerObject object);

  detail::ServerObject _pESCommW;
};

}  // namespace Morvane
