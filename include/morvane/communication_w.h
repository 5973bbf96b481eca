// MRVCommunicationW: the connection to one PLC CPU, Unicode text.
#pragma once

#include <cstdint>
#include <memory>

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

 private:
  friend struct detail::Factory;
  explicit MRVCommunicationW(detail::ServerObject object);

  detail::ServerObject _pESCommW;
};

}  // namespace Morvane
