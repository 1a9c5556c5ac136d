#pragma once
// The events the simulator stand-in knows: the system events a client may
// subscribe to, the simulator events it may map and transmit to an AI
// object, and what each of those does to the object's state.
#include "platform/simconnect/sim_standin.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jvt::platform {

// The system event by its canonical spelling ("sim" -> "Sim"); nullopt when
// unknown.
std::optional<std::string> gf_canonicalSystemEvent(const std::string& name);
// The simulator event in capitals ("gear_set" -> "GEAR_SET"); nullopt when
// unknown.
std::optional<std::string> gf_canonicalSimEvent(const std::string& name);
// Applies a simulator event to an object's state.
void gf_applySimEvent(SimObjectState& state, const std::string& name, std::uint32_t data);
// The object's lights as the simulator's light-state bit mask.
std::int64_t gf_simLightMask(const SimObjectState& state);

} // namespace jvt::platform
