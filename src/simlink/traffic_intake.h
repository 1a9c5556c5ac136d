#pragma once
// The hand-over of the readers' batches to the main loop: every record is
// stamped with the main-loop pass at which it is due. A batch without delay
// becomes g_incomingBuffer while the main loop runs and the buffer is empty
// (the pass drains it one or two records a pass); delayed batches, and a
// first batch that arrives before the main loop runs, wait in
// g_delayedTraffic, which the next pass takes in whole, so none is lost.
// The readers never touch the live aircraft.
#include "feed/traffic_records.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace jvt {

class TrafficReader;

// Guards g_mainLoopRunning, g_incomingBuffer, g_delayedTraffic and g_takenTraffic.
extern std::mutex g_trafficMutex;
extern bool g_mainLoopRunning;
extern std::vector<LiveTrafficRecord> g_incomingBuffer;
extern std::vector<LiveTrafficRecord> g_delayedTraffic;
// Delayed records the main loop has taken in, left for the next hand-over
// to free on the reader's thread (their texts), so the loop's pass does not.
extern std::vector<LiveTrafficRecord> g_takenTraffic;
// The drain of g_incomingBuffer (under g_trafficMutex): records still to
// take, passes since the last drain started, two records a pass.
extern std::int64_t g_bufferDrainLeft;
extern std::int64_t g_bufferWaitPasses;
extern bool g_bufferBurst;
// The main loop's pass counter (10 ms passes).
extern std::atomic<std::int64_t> g_passCounter;

void gf_setMainLoopRunning(bool running);

// Due pass of every record: delaySeconds * 100 + pass + 10 * trunc(10 * (time
// - median time)), the median the element n/2 of the sorted times.
void gf_stampDuePasses(std::vector<LiveTrafficRecord>& batch, int delaySeconds, std::int64_t pass);

// Takes the reader's batch over (the batch is always left empty). An empty
// batch sets the reader's lastRecordTime to 0.
void gf_intakeTrafficBatch(TrafficReader& reader, int delaySeconds);

// The end of gf_intakeTrafficBatch once the batch is stamped: the batch is
// kept for the main loop (and left empty), and the records the main loop has
// taken in since the last hand-over are freed here, outside the lock.
void gf_handOverStamped(std::vector<LiveTrafficRecord>& batch, int delaySeconds);

// Called with every stamped batch before it is kept (diagnostics, tests).
using IntakeObserver = std::function<void(int delaySeconds, const std::vector<LiveTrafficRecord>& batch)>;
void gf_setIntakeObserver(IntakeObserver observer);

// Empties the incoming and delayed traffic and ends the drain (restart, tests).
void gf_clearTrafficIntake();

} // namespace jvt
