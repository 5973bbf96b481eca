// MRVSystemW: the catalogue of supported CPU types, Unicode text; needs no connection.
#pragma once

#include <cstdint>
#include <memory>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVSystemW {
 public:
  // Creates the server object. pMRVSysW is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateSystemW(std::unique_ptr<MRVSystemW>& pMRVSysW);

  MRVSystemW(const MRVSystemW&) = delete;
  MRVSystemW& operator=(const MRVSystemW&) = delete;
  ~MRVSystemW();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

 private:
  friend struct detail::Factory;
  explicit MRVSystemW(detail::ServerObject object);

  detail::ServerObject _pESSysW;
};

}  // namespace Morvane
