// A traffic reply read in place (simdjson's On-Demand parser).
//
// read() walks the whole reply once, in the text's order, and keeps what the
// readers ask for: the top level's whole numbers and texts, and every member
// of "data" (and the members of data's objects, the buffers) with its fields
// in one flat list of slots. The questions after it (status, the buffers in
// any order) are answered from those lists without going over the text again.
//
// A reply of any other shape (no object at the top, "data" neither an object
// nor null, a name twice at the top level) or one the walk finds malformed is
// read the slower way: every question finds its member in the text, as the
// reader always did, so such a reply is answered, and fails, exactly as before.
#include "feed/json_access.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace jvt {

namespace {

namespace od = simdjson::ondemand;
using Slot = RecordFields::Slot;

// A fault of the in-place reader; its text names the error, never the reply.
struct ReadFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void lf_fail(simdjson::error_code error)
{
    throw ReadFault(std::string("the reply could not be read: ") + simdjson::error_message(error));
}

template <typename T>
T lf_take(simdjson::simdjson_result<T>&& result)
{
    T value;
    if (const auto error = std::move(result).get(value); error != simdjson::SUCCESS)
        lf_fail(error);
    return value;
}

// The kind names of the tree library, so that the lines read the same.
const char* lf_kindName(od::json_type type)
{
    switch (type) {
    case od::json_type::array: return "array";
    case od::json_type::object: return "object";
    case od::json_type::number: return "number";
    case od::json_type::string: return "string";
    case od::json_type::boolean: return "boolean";
    case od::json_type::null: return "null";
    }
    return "?";
}

std::optional<int> lf_intOf(od::value value)
{
    if (lf_take(value.type()) != od::json_type::number)
        return std::nullopt;
    switch (lf_take(value.get_number_type())) {
    case od::number_type::signed_integer: {
        const std::int64_t v = lf_take(value.get_int64());
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(v);
    }
    case od::number_type::unsigned_integer: {
        const std::uint64_t v = lf_take(value.get_uint64());
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(v);
    }
    default:
        return std::nullopt;
    }
}

// A member of "data" or of one of data's objects, as it is handed out.
struct Member {
    od::raw_json_string rawKey;   // matched by name as the text's look-ups match (not unescaped)
    std::string_view key;         // unescaped, as handed out
    const char* kindName = "null";
    std::uint32_t first = 0;      // its first slot
    std::uint32_t count = 0;      // slots kept
    std::uint32_t innerFirst = 0; // one of data's objects: its first member
    std::uint32_t innerCount = 0; //   and how many
    bool isArray = false;
    bool empty = true;
};

// Reads one member's value: an array field by field into room (space for
// RecordFields::g_capacity slots; further fields are passed over), any other
// value as its kind and whether it is empty.
void lf_readValue(od::value value, Slot* room, Member& member)
{
    const od::json_type type = lf_take(value.type());
    if (type != od::json_type::array) {
        bool empty = type == od::json_type::null;
        if (type == od::json_type::object) {
            od::object object = lf_take(value.get_object());
            empty = lf_take(object.is_empty());
        }
        member.kindName = lf_kindName(type);
        member.isArray = false;
        member.empty = empty;
        member.count = 0;
        return;
    }
    od::array array = lf_take(value.get_array());
    std::size_t count = 0;
    Slot passedOver;   // the fields past the capacity are read into it
    for (auto element : array) {
        od::value v = lf_take(std::move(element));
        // Only what the slot's kind reads is written.
        Slot& slot = count < RecordFields::g_capacity ? room[count] : passedOver;
        ++count;
        switch (lf_take(v.type())) {
        case od::json_type::number:
            slot.kind = RecordField::Kind::number;
            slot.number = lf_take(v.get_double());
            break;
        case od::json_type::string: {
            const std::string_view text = lf_take(v.get_string());
            slot.kind = RecordField::Kind::text;
            slot.text = text.data();
            slot.length = static_cast<std::uint32_t>(text.size());
            break;
        }
        case od::json_type::null:
            slot.kind = RecordField::Kind::null;
            break;
        default:
            slot.kind = RecordField::Kind::other;   // passed over by the iteration
            break;
        }
    }
    member.kindName = "array";
    member.isArray = true;
    member.empty = count == 0;
    member.count = static_cast<std::uint32_t>(std::min(count, RecordFields::g_capacity));
}

std::runtime_error lf_notAnObject(const char* kindName)
{
    return std::runtime_error(std::string("traffic data must be an object, not ") + kindName);
}

} // namespace

struct TrafficReply::State {
    od::parser parser;
    std::unique_ptr<char[]> buffer;   // the text and the parser's padding, kept from reply to reply
    std::size_t bufferSize = 0;
    simdjson::padded_string_view text;
    od::document document;
    RecordFields fields;
    bool walked = false;   // the lists below answer; otherwise the document does

    // ---- the whole reply walked once ----
    struct Top {
        od::raw_json_string rawKey;
        std::string_view key;
        od::json_type type = od::json_type::null;
        std::optional<int> whole;   // a number that is a whole int
        std::string_view text;      // a string
    };
    static constexpr std::size_t g_maxTop = 32;
    std::vector<Top> top;
    bool dataFound = false;
    bool dataNull = false;
    std::vector<Member> data;       // data's members
    std::vector<Member> inner;      // the members of data's objects
    std::vector<Slot> slots;
    std::size_t slotsUsed = 0;

    // ---- the text asked member by member ----
    Slot scratch[RecordFields::g_capacity];

    void walk();
    void walkData(od::value value);
    Member readMember(od::field field);
    static Member keyOf(od::field& field);
    const Top* topMember(const char* key) const;
    bool visitMembers(const Member* begin, std::uint32_t count, const RecordVisitor& visit);

    // The reply's member key as a value; nullopt when missing or the reply is
    // no object.
    std::optional<od::value> member(const char* key)
    {
        if (lf_take(document.type()) != od::json_type::object)
            return std::nullopt;
        od::value value;
        const auto error = document.find_field_unordered(key).get(value);
        if (error == simdjson::NO_SUCH_FIELD)
            return std::nullopt;
        if (error != simdjson::SUCCESS)
            lf_fail(error);
        return value;
    }
    void show(const Member& m) { fields.show(scratch, m.count, m.isArray, m.kindName, m.empty); }
};

Member TrafficReply::State::keyOf(od::field& field)
{
    Member m;
    m.rawKey = field.key();
    m.key = lf_take(field.unescaped_key());
    return m;
}

Member TrafficReply::State::readMember(od::field field)
{
    Member m = keyOf(field);
    if (slots.size() < slotsUsed + RecordFields::g_capacity)
        slots.resize(std::max(2 * slots.size(), slotsUsed + RecordFields::g_capacity));
    lf_readValue(field.value(), slots.data() + slotsUsed, m);
    m.first = static_cast<std::uint32_t>(slotsUsed);
    slotsUsed += m.count;
    return m;
}

void TrafficReply::State::walkData(od::value value)
{
    const od::json_type type = lf_take(value.type());
    if (type == od::json_type::null) {
        dataNull = true;
        return;
    }
    if (type != od::json_type::object)
        lf_fail(simdjson::INCORRECT_TYPE);   // answered member by member
    for (auto f : lf_take(value.get_object())) {
        od::field field = lf_take(std::move(f));
        if (lf_take(field.value().type()) != od::json_type::object) {
            data.push_back(readMember(std::move(field)));
            continue;
        }
        Member m = keyOf(field);
        m.kindName = "object";
        m.innerFirst = static_cast<std::uint32_t>(inner.size());
        for (auto g : lf_take(field.value().get_object()))
            inner.push_back(readMember(lf_take(std::move(g))));
        m.innerCount = static_cast<std::uint32_t>(inner.size() - m.innerFirst);
        m.empty = m.innerCount == 0;
        data.push_back(m);
    }
}

void TrafficReply::State::walk()
{
    top.clear();
    data.clear();
    inner.clear();
    slotsUsed = 0;
    dataFound = dataNull = false;
    if (lf_take(document.type()) != od::json_type::object)
        lf_fail(simdjson::INCORRECT_TYPE);
    for (auto f : lf_take(document.get_object())) {
        od::field field = lf_take(std::move(f));
        Top t;
        t.rawKey = field.key();
        t.key = lf_take(field.unescaped_key());
        if (top.size() == g_maxTop)
            lf_fail(simdjson::CAPACITY);
        for (const Top& other : top)
            if (other.key == t.key)
                lf_fail(simdjson::INCORRECT_TYPE);   // which of the two a look-up finds depends on its turn
        od::value v = field.value();
        t.type = lf_take(v.type());
        if (t.rawKey.unsafe_is_equal("data")) {
            dataFound = true;
            walkData(v);
        } else if (t.type == od::json_type::number) {
            t.whole = lf_intOf(v);
        } else if (t.type == od::json_type::string) {
            t.text = lf_take(v.get_string());
        }
        top.push_back(t);
    }
}

const TrafficReply::State::Top* TrafficReply::State::topMember(const char* key) const
{
    for (const Top& t : top)
        if (t.rawKey.unsafe_is_equal(key))
            return &t;
    return nullptr;
}

bool TrafficReply::State::visitMembers(const Member* begin, std::uint32_t count, const RecordVisitor& visit)
{
    for (const Member* m = begin; m != begin + count; ++m) {
        fields.show(slots.data() + m->first, m->count, m->isArray, m->kindName, m->empty);
        visit(m->key, fields);
    }
    return count > 0;
}

TrafficReply::TrafficReply() : m_state(std::make_unique<State>()) {}

TrafficReply::~TrafficReply() = default;

void TrafficReply::read(std::string_view text)
{
    State& s = *m_state;
    s.walked = false;
    if (gf_jsonNestingDepth(text, g_maxReplyDepth) > g_maxReplyDepth)
        throw std::runtime_error("the reply is nested deeper than " + std::to_string(g_maxReplyDepth) + " levels");
    const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
    if (s.bufferSize < needed) {
        s.buffer = std::make_unique_for_overwrite<char[]>(needed);
        s.bufferSize = needed;
    }
    if (!text.empty())
        std::memcpy(s.buffer.get(), text.data(), text.size());
    std::memset(s.buffer.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    s.text = simdjson::padded_string_view(s.buffer.get(), text.size(), s.bufferSize);
    s.document = lf_take(s.parser.iterate(s.text));
    try {
        s.walk();
        s.walked = true;
    } catch (const ReadFault&) {
        s.document = lf_take(s.parser.iterate(s.text));   // from the start, member by member
    }
}

std::optional<int> TrafficReply::status()
{
    return intMember("status");
}

std::optional<int> TrafficReply::intMember(const char* key)
{
    if (m_state->walked) {
        const State::Top* t = m_state->topMember(key);
        return t != nullptr ? t->whole : std::nullopt;
    }
    const std::optional<od::value> value = m_state->member(key);
    return value ? lf_intOf(*value) : std::nullopt;
}

std::string TrafficReply::message()
{
    if (m_state->walked) {
        const State::Top* t = m_state->topMember("message");
        return t != nullptr && t->type == od::json_type::string ? std::string(t->text) : std::string();
    }
    std::optional<od::value> value = m_state->member("message");
    if (!value || lf_take(value->type()) != od::json_type::string)
        return {};
    return std::string(lf_take(value->get_string()));
}

bool TrafficReply::dataEmpty()
{
    State& s = *m_state;
    if (s.walked)
        return !s.dataFound || s.dataNull || s.data.empty();
    std::optional<od::value> data = s.member("data");
    if (!data)
        return true;
    Member m;
    lf_readValue(*data, s.scratch, m);
    return m.empty;
}

bool TrafficReply::forEachRecord(const char* bufferName, const RecordVisitor& visit)
{
    State& s = *m_state;
    if (s.walked) {
        if (!s.dataFound || s.dataNull)
            return false;
        if (bufferName == nullptr)
            return s.visitMembers(s.data.data(), static_cast<std::uint32_t>(s.data.size()), visit);
        const auto buffer = std::find_if(s.data.begin(), s.data.end(),
                                         [&](const Member& m) { return m.rawKey.unsafe_is_equal(bufferName); });
        if (buffer == s.data.end() || std::string_view(buffer->kindName) == "null" || (buffer->isArray && buffer->empty))
            return false;
        if (std::string_view(buffer->kindName) != "object")
            throw lf_notAnObject(buffer->kindName);
        return s.visitMembers(s.inner.data() + buffer->innerFirst, buffer->innerCount, visit);
    }

    std::optional<od::value> records = s.member("data");
    if (records && bufferName != nullptr) {
        if (lf_take(records->type()) != od::json_type::object)
            return false;
        od::value buffer;
        od::object data = lf_take(records->get_object());
        const auto error = data.find_field_unordered(bufferName).get(buffer);
        if (error == simdjson::NO_SUCH_FIELD)
            return false;
        if (error != simdjson::SUCCESS)
            lf_fail(error);
        records = buffer;
    }
    if (!records)
        return false;
    const od::json_type type = lf_take(records->type());
    if (type == od::json_type::null)
        return false;
    if (type == od::json_type::array) {
        od::array array = lf_take(records->get_array());
        if (lf_take(array.is_empty()))
            return false;
    }
    if (type != od::json_type::object)
        throw lf_notAnObject(lf_kindName(type));
    od::object object = lf_take(records->get_object());
    bool any = false;
    for (auto field : object) {
        od::field member = lf_take(std::move(field));
        const std::string_view key = lf_take(member.unescaped_key());
        Member m;
        lf_readValue(member.value(), s.scratch, m);
        s.show(m);
        visit(key, s.fields);
        any = true;
    }
    return any;
}

} // namespace jvt
