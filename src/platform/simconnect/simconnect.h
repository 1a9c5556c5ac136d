#pragma once
// The simulator's client interface, in the shape of SimConnect: free functions
// on an opaque session handle, numeric ids chosen by the caller, and replies
// that arrive as receive records through SimConnect_CallDispatch.
//
// On this machine the session talks to the in-process simulator stand-in
// (sim_standin.h). SimConnect_Open connects to the stand-in installed for the
// process (gf_installSimStandin); when none is installed, the first open
// installs the real-time stand-in built from QORV_SIM_SCENARIO (or the
// built-in scenario: the user parked at a stand).
//
// Results: S_OK (0) when the call was accepted, E_FAIL otherwise. As with the
// real interface, most refusals come back later as an exception record
// carrying the send id of the call (SimConnect_GetLastSentPacketID).
//
// Threads: every function may be called from any thread. Records are handed
// to the dispatch procedure on the thread that calls SimConnect_CallDispatch,
// with no lock of the layer held, so the procedure may call back into the
// layer; records caused by such calls arrive at a later dispatch.
//
// Receive records: a record starts with SimRecv {size, version, id}; id tells
// which of the structures below it is. Object-data records carry their data
// block right after the fixed part (SimRecvObjectData::data()). The pointer
// given to the dispatch procedure is valid only during the call.
#include <cstddef>
#include <cstdint>

namespace jvt::platform {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// An open session. Handles stay valid for the life of the process: a call on
// a closed session fails (and the stand-in records it as a violation).
struct SimConnectSession;
using SimConnectHandle = SimConnectSession*;

// ---- ids and constants ----

// Object id meaning "the user's aircraft" in requests.
inline constexpr std::uint32_t SIMCONNECT_OBJECT_ID_USER = 0;
// "No datum id" for SimConnect_AddToDataDefinition.
inline constexpr std::uint32_t SIMCONNECT_UNUSED = 0xFFFFFFFFu;
// Group id of events that belong to no notification group (system events).
inline constexpr std::uint32_t SIMCONNECT_UNKNOWN_GROUP = 0xFFFFFFFFu;
// Group priority 1: the highest.
inline constexpr std::uint32_t SIMCONNECT_GROUP_PRIORITY_HIGHEST = 1;

// Receive record ids (SimRecv::id).
enum class SimRecvId : std::uint32_t {
    Null = 0,
    Exception = 1,
    Open = 2,
    Quit = 3,
    Event = 4,
    EventObjectAddRemove = 5,
    EventFilename = 6,
    EventFrame = 7,
    SimObjectData = 8,
    SimObjectDataByType = 9,
    AssignedObjectId = 12,
    ClientData = 16,
};

// Exception numbers (SimRecvException::exception).
enum class SimException : std::uint32_t {
    None = 0,
    Error = 1,
    UnrecognizedId = 3,
    VersionMismatch = 5,
    NameUnrecognized = 7,
    TooManyObjects = 11,
    InvalidDataSize = 19,
    CreateObjectFailed = 22,
    LoadFlightplanFailed = 23,
    OperationInvalidForObjectType = 24,
};

// How often object data is sent.
enum class SimPeriod : std::uint32_t {
    Never = 0,
    Once = 1,
    VisualFrame = 2,
    SimFrame = 3,
    Second = 4,
};

// Types of the variables of a data definition. FLOAT64 and INT64 take 8
// bytes, STRING32 32 bytes (terminated), STRINGV a terminated text padded
// with zeros to a multiple of 4 bytes.
enum class SimDatumType : std::uint32_t {
    Invalid = 0,
    Int32 = 1,
    Int64 = 2,
    Float32 = 3,
    Float64 = 4,
    String8 = 5,
    String32 = 6,
    String64 = 7,
    String128 = 8,
    String256 = 9,
    String260 = 10,
    StringV = 11,
};

// Object types for requests by type and for object add/remove records.
enum class SimObjectType : std::uint32_t {
    User = 0,
    All = 1,
    Aircraft = 2,
    Helicopter = 3,
    Boat = 4,
    Ground = 5,
};

// Where a new AI object starts: degrees for the angles, feet, knots.
struct SIMCONNECT_DATA_INITPOSITION {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double pitch = 0;
    double bank = 0;
    double heading = 0;
    std::uint32_t onGround = 0;
    std::uint32_t airspeed = 0;
};

// ---- receive records ----

struct SimRecv {
    std::uint32_t size = 0;     // bytes of the whole record
    std::uint32_t version = 0;
    std::uint32_t id = 0;       // a SimRecvId
    SimRecvId recvId() const { return static_cast<SimRecvId>(id); }
};

struct SimRecvException : SimRecv {
    std::uint32_t exception = 0; // a SimException
    std::uint32_t sendId = 0;    // packet id of the call that caused it (0 = none)
    std::uint32_t index = 0;     // the argument at fault, SIMCONNECT_UNUSED when none
};

struct SimRecvOpen : SimRecv {
    char applicationName[256] = {};
    std::uint32_t applicationVersionMajor = 0;
    std::uint32_t applicationVersionMinor = 0;
    std::uint32_t applicationBuildMajor = 0;
    std::uint32_t applicationBuildMinor = 0;
    std::uint32_t simConnectVersionMajor = 0;
    std::uint32_t simConnectVersionMinor = 0;
    std::uint32_t simConnectBuildMajor = 0;
    std::uint32_t simConnectBuildMinor = 0;
};

struct SimRecvQuit : SimRecv {};

// A system event the client subscribed to, or a client event of its groups.
struct SimRecvEvent : SimRecv {
    std::uint32_t groupId = SIMCONNECT_UNKNOWN_GROUP;
    std::uint32_t eventId = 0;   // the client's id given at subscription
    std::uint32_t data = 0;      // e.g. 1/0 for "Sim"
};

// "FlightLoaded" and the like: the file's name.
struct SimRecvEventFilename : SimRecvEvent {
    char fileName[260] = {};
    std::uint32_t flags = 0;
};

// "ObjectAdded" / "ObjectRemoved": data is the object id.
struct SimRecvEventObjectAddRemove : SimRecvEvent {
    std::uint32_t objectType = 0; // a SimObjectType
};

// "Frame".
struct SimRecvEventFrame : SimRecvEvent {
    float frameRate = 0;
    float simSpeed = 1;
};

// Reply to SimConnect_RequestDataOnSimObject; the data block follows.
struct SimRecvObjectData : SimRecv {
    std::uint32_t requestId = 0;
    std::uint32_t objectId = 0;
    std::uint32_t defineId = 0;
    std::uint32_t flags = 0;
    std::uint32_t entryNumber = 0; // 1-based
    std::uint32_t outOf = 0;
    std::uint32_t defineCount = 0; // variables in the block
    const std::byte* data() const { return reinterpret_cast<const std::byte*>(this) + sizeof(*this); }
    std::size_t dataSize() const { return size > sizeof(*this) ? size - sizeof(*this) : 0; }
};

// One object of a reply to SimConnect_RequestDataOnSimObjectType (entry
// entryNumber of outOf); same layout as SimRecvObjectData.
struct SimRecvObjectDataByType : SimRecvObjectData {};

// The id the simulator gave to an object created by an AI call.
struct SimRecvAssignedObjectId : SimRecv {
    std::uint32_t requestId = 0;
    std::uint32_t objectId = 0;
};

// The dispatch procedure: the record, its size in bytes, the context given to
// SimConnect_CallDispatch.
using SimDispatchProc = void (*)(const SimRecv* record, std::uint32_t size, void* context);

// ---- calls ----

// Opens a session under the client's name. Fails while the simulator is not
// there (not started yet, or quit). The open record follows at the first
// dispatch. eventHandle: nullptr, or a WaitEvent (platform/system/wait_event.h)
// of the client's that is raised whenever a record is queued for the session,
// so the client can wait for it instead of polling; it must outlive the
// session.
HRESULT SimConnect_Open(SimConnectHandle* handle, const char* name, void* window, std::uint32_t userMessage,
                        void* eventHandle, std::uint32_t configIndex);
HRESULT SimConnect_Close(SimConnectHandle handle);

// Hands every record waiting at the time of the call to the procedure, in
// order. Fails after a quit record and on a closed session.
HRESULT SimConnect_CallDispatch(SimConnectHandle handle, SimDispatchProc proc, void* context);

HRESULT SimConnect_SubscribeToSystemEvent(SimConnectHandle handle, std::uint32_t eventId,
                                          const char* systemEventName);
HRESULT SimConnect_UnsubscribeFromSystemEvent(SimConnectHandle handle, std::uint32_t eventId);

// units: nullptr or "" for none (texts).
HRESULT SimConnect_AddToDataDefinition(SimConnectHandle handle, std::uint32_t defineId, const char* datumName,
                                       const char* unitsName, SimDatumType datumType = SimDatumType::Float64,
                                       float epsilon = 0, std::uint32_t datumId = SIMCONNECT_UNUSED);
HRESULT SimConnect_ClearDataDefinition(SimConnectHandle handle, std::uint32_t defineId);

// objectId SIMCONNECT_OBJECT_ID_USER is the user's aircraft. Period Once
// answers once; Second once per simulator second while the simulation runs;
// Never cancels the request with that id.
HRESULT SimConnect_RequestDataOnSimObject(SimConnectHandle handle, std::uint32_t requestId, std::uint32_t defineId,
                                          std::uint32_t objectId, SimPeriod period, std::uint32_t flags = 0,
                                          std::uint32_t origin = 0, std::uint32_t interval = 0,
                                          std::uint32_t limit = 0);
// One record per object of the type within the radius of the user's
// aircraft (the user included).
HRESULT SimConnect_RequestDataOnSimObjectType(SimConnectHandle handle, std::uint32_t requestId,
                                              std::uint32_t defineId, std::uint32_t radiusMeters,
                                              SimObjectType type);
// unitSize: bytes of one data block of the definition; arrayCount 0 or 1.
HRESULT SimConnect_SetDataOnSimObject(SimConnectHandle handle, std::uint32_t defineId, std::uint32_t objectId,
                                      std::uint32_t flags, std::uint32_t arrayCount, std::uint32_t unitSize,
                                      const void* data);

HRESULT SimConnect_MapClientEventToSimEvent(SimConnectHandle handle, std::uint32_t eventId,
                                            const char* simEventName);
HRESULT SimConnect_TransmitClientEvent(SimConnectHandle handle, std::uint32_t objectId, std::uint32_t eventId,
                                       std::uint32_t data, std::uint32_t groupId, std::uint32_t flags);
HRESULT SimConnect_AddClientEventToNotificationGroup(SimConnectHandle handle, std::uint32_t groupId,
                                                     std::uint32_t eventId, bool maskable);
HRESULT SimConnect_SetNotificationGroupPriority(SimConnectHandle handle, std::uint32_t groupId,
                                                std::uint32_t priority);

// The new object is announced by an assigned-object-id record (with requestId)
// and "ObjectAdded"; a refused title comes back as exception
// CreateObjectFailed with the call's send id.
HRESULT SimConnect_AICreateNonATCAircraft(SimConnectHandle handle, const char* containerTitle,
                                          const char* tailNumber, const SIMCONNECT_DATA_INITPOSITION& initPos,
                                          std::uint32_t requestId);
HRESULT SimConnect_AIReleaseControl(SimConnectHandle handle, std::uint32_t objectId, std::uint32_t requestId);
// flightPlanPath: UTF-8 path of the plan file, read at the call.
HRESULT SimConnect_AISetAircraftFlightPlan(SimConnectHandle handle, std::uint32_t objectId,
                                           const char* flightPlanPath, std::uint32_t requestId);
HRESULT SimConnect_AIRemoveObject(SimConnectHandle handle, std::uint32_t objectId, std::uint32_t requestId);

// Packet id of the last call sent on this session.
HRESULT SimConnect_GetLastSentPacketID(SimConnectHandle handle, std::uint32_t* sendId);

} // namespace jvt::platform
