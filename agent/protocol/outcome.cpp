// Reading how a call ended from the head of its answer.
#include "protocol/outcome.h"

#include <string>

#include "protocol/operations.h"
#include "protocol/values.h"

namespace Morvane::protocol {

// Takes the reply kind, then either the result code or the error kind and message; any values
// after that head stay unread in the reader, since finish() is not called here.
Outcome readOutcome(Reader& in) {
  Outcome outcome;
  uint8_t kind = 0;
  get(in, kind);
  if (kind == static_cast<uint8_t>(Reply::Returned)) {
    get(in, outcome.result);
  } else if (kind == static_cast<uint8_t>(Reply::Threw)) {
    uint8_t errorKind = 0;
    get(in, errorKind);
    // Checked before the cast, which would accept any byte.
    if (errorKind == 0 || errorKind > kLastErrorKind) {
      throw ProtocolError("an unknown kind of exception");
    }
    outcome.error = CaughtError{static_cast<ErrorKind>(errorKind), std::string(in.utf8())};
  } else {
    throw ProtocolError("an unknown kind of answer");
  }
  return outcome;
}

}  // namespace Morvane::protocol
