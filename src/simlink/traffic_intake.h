#pragma once
// Least version of the simulator link's traffic intake, as far as the traffic
// feed hands batches to it, until the live-aircraft intake lands: every record
// is stamped with the main-loop pass at which it is due and kept for the main
// loop. Batches without delay go into g_incomingBuffer while the main loop
// runs; delayed batches, and a first batch that arrives before the main loop
// runs, wait in g_delayedTraffic, so none is lost.
#include "feed/traffic_records.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace jvt {

class TrafficReader;

// Guards g_mainLoopRunning, g_incomingBuffer and g_delayedTraffic.
extern std::mutex g_trafficMutex;
extern bool g_mainLoopRunning;
extern std::vector<LiveTrafficRecord> g_incomingBuffer;
extern std::vector<LiveTrafficRecord> g_delayedTraffic;
// The main loop's pass counter (10 ms passes).
extern std::atomic<std::int64_t> g_passCounter;

void gf_setMainLoopRunning(bool running);

// Due pass of every record: delaySeconds * 100 + pass + 10 * trunc(10 * (time
// - median time)), the median the element n/2 of the sorted times.
void gf_stampDuePasses(std::vector<LiveTrafficRecord>& batch, int delaySeconds, std::int64_t pass);

// Takes the reader's batch over (the batch is always left empty). An empty
// batch sets the reader's lastRecordTime to 0.
void gf_intakeTrafficBatch(TrafficReader& reader, int delaySeconds);

// Called with every stamped batch before it is kept (diagnostics, tests).
using IntakeObserver = std::function<void(int delaySeconds, const std::vector<LiveTrafficRecord>& batch)>;
void gf_setIntakeObserver(IntakeObserver observer);

// Empties the incoming and delayed traffic (restart, tests).
void gf_clearTrafficIntake();

} // namespace jvt
