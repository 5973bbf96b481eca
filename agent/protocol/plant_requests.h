// The requests of `morvane plant` to the agent that serves a named plant, and their answers:
// [Returned, 0, text] (the status, or what was done), or [Returned, failure, message] with the
// failure that decides the tool's exit status.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/message.h"
#include "protocol/operations.h"

namespace Morvane::protocol {

// A plant request refused: why, in the words the tool prints.
enum class PlantFailure : uint8_t {
  NoPlant = 1,      // this agent serves no named plant
  CannotWrite = 2,  // the file to save cannot be written
  CannotRead = 3,   // the file to load cannot be read
  BadFile = 4,      // the file to load is no scenario (its FILE:LINE:COLUMN in the message)
};
inline constexpr uint8_t kLastPlantFailure = static_cast<uint8_t>(PlantFailure::BadFile);

inline bool isPlantRequest(uint16_t number) {
  return number >= static_cast<uint16_t>(Control::PlantStatus) &&
         number <= static_cast<uint16_t>(Control::PlantStop);
}

struct PlantAnswer {
  bool done = false;
  PlantFailure failure = PlantFailure::NoPlant;  // when not done
  std::string text;                              // the status or the failure's message
};

// [request, 0] or [request, 0, path]; the path only with save and load.
void writePlantRequest(Writer& out, Control request, const std::string& path);
uint32_t plantRequestFields(Control request);

Writer plantDone(const std::string& text);
Writer plantRefused(PlantFailure failure, const std::string& message);
// ProtocolError for an answer of another shape.
PlantAnswer readPlantAnswer(Reader& in);

}  // namespace Morvane::protocol
