// The throws of the little-endian readers and writers, out of their inline paths.
#include "foundation/bytes.h"

#include <stdexcept>

namespace Morvane::foundation {

void ByteReader::throwShort() { throw ShortBuffer(); }

void throwWritePastRecord() { throw std::out_of_range("record write past the end of its record"); }

}  // namespace Morvane::foundation
