// The plant requests' messages, written and read.
#include "protocol/plant_requests.h"

namespace Morvane::protocol {

// Builds and reads the plant messages. The count from plantRequestFields must match the values
// writePlantRequest writes, and both answer builders share the shape [Returned, failure number,
// text] that readPlantAnswer takes apart.
uint32_t plantRequestFields(Control request) {
  return request == Control::PlantSave || request == Control::PlantLoad ? 3 : 2;
}

void writePlantRequest(Writer& out, Control request, const std::string& path) {
  out.unsignedInteger(static_cast<uint16_t>(request));
  // The handle's place, 0 because no wrapper object is addressed.
  out.unsignedInteger(0);
  if (plantRequestFields(request) == 3) out.utf8(path);
}

Writer plantDone(const std::string& text) {
  Writer out(3);
  out.unsignedInteger(static_cast<uint8_t>(Reply::Returned));
  out.unsignedInteger(0);
  out.utf8(text);
  return out;
}

Writer plantRefused(PlantFailure failure, const std::string& message) {
  Writer out(3);
  // A refusal also travels as Returned; only a nonzero failure number tells it from plantDone's 0.
  out.unsignedInteger(static_cast<uint8_t>(Reply::Returned));
  out.unsignedInteger(static_cast<uint8_t>(failure));
  out.utf8(message);
  return out;
}

PlantAnswer readPlantAnswer(Reader& in) {
  if (in.unsignedInteger(static_cast<uint8_t>(Reply::Threw)) !=
      static_cast<uint8_t>(Reply::Returned)) {
    throw ProtocolError("a plant answer that threw");
  }
  PlantAnswer answer;
  // A number above kLastPlantFailure throws here, before the cast.
  const uint64_t failure = in.unsignedInteger(kLastPlantFailure);
  answer.done = failure == 0;
  if (!answer.done) answer.failure = static_cast<PlantFailure>(failure);
  answer.text = std::string(in.utf8());
  in.finish();
  return answer;
}

}  // namespace Morvane::protocol
