// MRVCommunication: the connection to one PLC CPU, ANSI text.
#pragma once

#include <cstdint>
#include <memory>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVCommunication {
 public:
  // Creates the server object. pMRVComm is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateCommunication(std::unique_ptr<MRVCommunication>& pMRVComm);

  MRVCommunication(const MRVCommunication&) = delete;
  MRVCommunication& operator=(const MRVCommunication&) = delete;
  ~MRVCommunication();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

  // The raw ESCommunication pointer, lent without a reference; null once released.
  void* pESComm() const;

 private:
  friend struct detail::Factory;
  explicit MRVCommunication(detail::ServerObject object);

  detail::ServerObject _pESComm;
};

}  // namespace Morvane
