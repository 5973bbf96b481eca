// MRVSystem: the catalogue of supported CPU types, ANSI text; needs no connection.
#pragma once

#include <cstdint>
#include <memory>

#include <morvane/detail/server_object.h>
#include <morvane/records.h>

namespace Morvane {

class MRVSystem {
 public:
  // Creates the server object. pMRVSys is cleared first and holds the new wrapper, which the
  // caller owns, only when the result is 0; any other result is the runtime's, unchanged.
  static int32_t CreateSystem(std::unique_ptr<MRVSystem>& pMRVSys);

  MRVSystem(const MRVSystem&) = delete;
  MRVSystem& operator=(const MRVSystem&) = delete;
  ~MRVSystem();

  // Releases the server object now; the wrapper stays, released. Safe to call again.
  void Dispose();

 private:
  friend struct detail::Factory;
  explicit MRVSystem(detail::ServerObject object);

  detail::ServerObject _pESSys;
};

}  // namespace Morvane
