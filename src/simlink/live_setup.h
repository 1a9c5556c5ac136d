#pragma once
// The set-up of a new live AI object: once the link recognised the object,
// the live aircraft takes its id, gets its flight plan and asks for the
// model's static CG; 200 passes later it gets its engines, lights, throttle
// and flaps and is in the simulator from then on.
//
// Threads: main-loop thread.
namespace jvt {

struct LiveAircraft;

// simState inSim; engines, lights, spoilers, throttle and flaps by phase.
void gf_setUpNewLiveAi(LiveAircraft& aircraft);

} // namespace jvt
