#pragma once
// The park airports: the airports at which static parked aircraft may be
// placed, from airports/my_park_airports.txt ("CODE" or "CODE,STAND" per
// line, STAND the user's reserved stand there) and the airports of the
// add-on scan's my_thirdparty folder.
//
// Threads: the list and its file are reached only through the functions
// here, which hold one lock; the start-up and main-loop threads read and sort
// the list, the window thread promotes a destination, and the user's stand
// from the simulator link (g_userStandForParkList) is taken over by the main
// loop (gf_takeUserStandForParkList). The lock is recursive, so an operation
// run by gf_withParkAirports may call the others.
#include "stands/park_airports_state.h"

#include <functional>
#include <list>
#include <optional>
#include <string>

namespace jvt {

// Runs op on the list under its lock (any thread). op may sort, reorder,
// insert and call the functions below; it must not wait for another thread.
void gf_withParkAirports(const std::function<void(std::list<ParkAirport>&)>& op);
// A copy of the list, and of its first entry (empty when none).
std::list<ParkAirport> gf_parkAirportsCopy();
std::optional<ParkAirport> gf_firstParkAirport();

// Empties the list and reads the file again (its warnings on the log and the
// status line), then adds the my_thirdparty airports. False when a line named
// an airport the airports list does not know.
bool gf_readParkAirports();
// An entry has exactly that code.
bool gf_isParkAirport(const std::string& code);
// Writes the first entry into the file: rewrites its line, inserts it, or
// creates the file; the lines are written sorted, through a temporary file.
// An empty stand never replaces a stand the file holds for that airport.
void gf_addParkAirport();
// Moves the entry with the code to the front, or inserts it there (and into
// the file) when it is not listed.
void gf_promoteParkAirport(const std::string& code, const LatLon& position);
// The user's stand handed over by the simulator link: when one is waiting,
// it becomes the first entry's stand and is written into the file. Main-loop
// thread.
void gf_takeUserStandForParkList();

} // namespace jvt
