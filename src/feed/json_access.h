#pragma once
// Bounds-safe, kind-checked reads of the service's JSON replies, the one place
// that knows the JSON libraries.
//
// Small replies (login, weather, logout) are read into a tree (nlohmann::json,
// objects sorted by member name). Traffic replies, with thousands of records
// every second or two, are read in place in one pass (simdjson's On-Demand
// parser, TrafficReply, in traffic_reply.cpp): every record's fields are kept
// in one flat list, and handed out in the reply's order; no tree is built.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jvt {

using Json = nlohmann::json;

// Replies are never nested deeper than this (a buffered traffic reply, the
// deepest, has four levels); a deeper text is refused before it is parsed.
inline constexpr int g_maxReplyDepth = 16;
// The levels of arrays and objects the text opens at its deepest point, not
// counting brackets inside strings; stops counting past limit.
int gf_jsonNestingDepth(std::string_view text, int limit);
// Parses a reply of the service; throws std::runtime_error for a text nested
// deeper than g_maxReplyDepth, and the library's parse error for a text that
// is no JSON.
Json gf_parseReply(std::string_view text);

// The element at index of an array; nullptr past its end or for a non-array.
const Json* gf_jsonElement(const Json& array, std::size_t index);
// The member of an object; nullptr when missing or for a non-object.
const Json* gf_jsonMember(const Json& object, const char* key);
// Any JSON number (whole or decimal) as a double; nullopt for everything else
// (null and the text "null" included).
std::optional<double> gf_jsonNumber(const Json* value);
// A JSON integer (signed or unsigned) that fits an int; nullopt otherwise.
std::optional<int> gf_jsonInt(const Json* value);
// The text of a JSON string; empty for every other kind.
std::string gf_jsonString(const Json* value);
// Missing, null, an empty object or an empty array.
bool gf_jsonEmpty(const Json* value);
// The integer "status" of a reply; nullopt when missing or of another kind.
std::optional<int> gf_replyStatus(const Json& reply);
// The "message" of a reply when it is a string, else empty.
std::string gf_replyMessage(const Json& reply);
// The text of an exception, except that a JSON parse error is described
// without the text it read ("last read: ..."), which may hold a secret.
std::string gf_faultWithoutContent(const std::exception& e);

// ---- traffic replies read in place ---------------------------------------------

// One field of a record array.
struct RecordField {
    enum class Kind : std::uint8_t { missing, null, number, text, other };
    Kind kind = Kind::missing;
    double number = 0.0;
    std::string_view text;   // Kind::text: valid while its reply is read
};

// The fields of one member of a reply's records, read in one pass. A member
// that is not an array has no fields; kindName then names its kind for the
// record's error line.
class RecordFields {
public:
    static constexpr std::size_t g_capacity = 64;   // the service's records have 48 fields

    // One field as kept, 16 bytes: a number, or a text (where it starts and
    // its length); kind says which of the two was written.
    struct Slot {
        union {
            double number = 0.0;
            const char* text;
        };
        std::uint32_t length = 0;
        RecordField::Kind kind = RecordField::Kind::missing;
    };
    static_assert(sizeof(Slot) <= 16);

    RecordFields() = default;
    RecordFields(const RecordFields& other);
    RecordFields& operator=(const RecordFields& other);

    bool isArray() const { return m_isArray; }
    const char* kindName() const { return m_kindName; }
    // Null, an empty array or an empty object.
    bool isEmpty() const { return m_empty; }
    std::size_t size() const { return m_count; }
    // Any JSON number (whole or decimal) as a double; nullopt for every other
    // kind and past the end (null and the text "null" included).
    std::optional<double> number(std::size_t index) const
    {
        if (index >= m_count || m_slots[index].kind != RecordField::Kind::number)
            return std::nullopt;
        return m_slots[index].number;
    }
    // The text of a string field; empty for every other kind.
    std::string_view text(std::size_t index) const
    {
        if (index >= m_count || m_slots[index].kind != RecordField::Kind::text)
            return {};
        return {m_slots[index].text, m_slots[index].length};
    }
    bool isText(std::size_t index) const { return index < m_count && m_slots[index].kind == RecordField::Kind::text; }

    // Filling (json_access and tests).
    void reset(bool isArray, const char* kindName, bool empty);
    void add(const RecordField& field);
    // Fields kept elsewhere (at most g_capacity of them), valid while they are
    // read; nothing is copied.
    void show(const Slot* slots, std::size_t count, bool isArray, const char* kindName, bool empty);

private:
    Slot m_own[g_capacity];
    const Slot* m_slots = m_own;
    std::size_t m_count = 0;
    bool m_isArray = false;
    bool m_empty = true;
    const char* m_kindName = "null";
};

// The fields of a tree value (records built by tests, and the tree path
// compared with the in-place one); texts point into value.
void gf_recordFieldsOf(const Json& value, RecordFields& fields);

// A traffic reply (live, buffered or parked) read in place. read() takes the
// text, checks its nesting and reads it whole, once, in its order; the members
// are then asked in any order without reading the text again. Every reading
// function throws std::runtime_error for a reply that turns out to be
// malformed (the text read is never in the message), at the point a look-up
// of that member in the text would meet the fault.
class TrafficReply {
public:
    TrafficReply();
    ~TrafficReply();
    TrafficReply(const TrafficReply&) = delete;
    TrafficReply& operator=(const TrafficReply&) = delete;

    void read(std::string_view text);
    // The integer "status" (nullopt when missing, of another kind or when the
    // reply is no object), an integer member, the "message" text.
    std::optional<int> status();
    std::optional<int> intMember(const char* key);
    std::string message();
    // "data" is missing, null, an empty object or an empty array.
    bool dataEmpty();
    // Calls visit(key, fields) for every member of "data" (bufferName null)
    // or of data's member bufferName, in the reply's order; false when that
    // object is missing, null or empty. Throws when it is of another kind.
    using RecordVisitor = std::function<void(std::string_view key, const RecordFields& fields)>;
    bool forEachRecord(const char* bufferName, const RecordVisitor& visit);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace jvt
