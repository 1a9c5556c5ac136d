#include "feed/json_access.h"

#include <simdjson.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace jvt {

int gf_jsonNestingDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

Json gf_parseReply(std::string_view text)
{
    if (gf_jsonNestingDepth(text, g_maxReplyDepth) > g_maxReplyDepth)
        throw std::runtime_error("the reply is nested deeper than " + std::to_string(g_maxReplyDepth) + " levels");
    return Json::parse(text);
}

const Json* gf_jsonElement(const Json& array, std::size_t index)
{
    if (!array.is_array() || index >= array.size())
        return nullptr;
    return &array[index];
}

const Json* gf_jsonMember(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> gf_jsonNumber(const Json* value)
{
    if (value == nullptr || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<int> gf_jsonInt(const Json* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(v);
    }
    if (value->is_number_integer()) {
        const auto v = value->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

std::string gf_jsonString(const Json* value)
{
    if (value == nullptr || !value->is_string())
        return {};
    return value->get<std::string>();
}

bool gf_jsonEmpty(const Json* value)
{
    if (value == nullptr || value->is_null())
        return true;
    if (value->is_object() || value->is_array())
        return value->empty();
    return false;
}

std::optional<int> gf_replyStatus(const Json& reply)
{
    return gf_jsonInt(gf_jsonMember(reply, "status"));
}

std::string gf_replyMessage(const Json& reply)
{
    return gf_jsonString(gf_jsonMember(reply, "message"));
}

std::string gf_faultWithoutContent(const std::exception& e)
{
    if (const auto* parse = dynamic_cast<const Json::parse_error*>(&e))
        return "[json.exception.parse_error." + std::to_string(parse->id) + "] parse error at byte " +
               std::to_string(parse->byte);
    return e.what();   // type errors name kinds, never values
}

// ---- traffic replies read in place ---------------------------------------------

namespace {

namespace od = simdjson::ondemand;

const RecordField lf_missingField{};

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

// Throws for an error of the in-place reader; the message names the error,
// never the text.
template <typename T>
T lf_take(simdjson::simdjson_result<T>&& result)
{
    T value;
    if (const auto error = std::move(result).get(value); error != simdjson::SUCCESS)
        throw std::runtime_error(std::string("the reply could not be read: ") + simdjson::error_message(error));
    return value;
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

// Reads one member's value into fields: an array field by field, any other
// value as its kind (and whether it is empty).
void lf_readFields(od::value value, RecordFields& fields)
{
    const od::json_type type = lf_take(value.type());
    if (type != od::json_type::array) {
        bool empty = type == od::json_type::null;
        if (type == od::json_type::object) {
            od::object object = lf_take(value.get_object());
            empty = lf_take(object.is_empty());
        }
        fields.reset(false, lf_kindName(type), empty);
        return;
    }
    od::array array = lf_take(value.get_array());
    fields.reset(true, "array", true);
    std::size_t count = 0;
    for (auto element : array) {
        od::value v = lf_take(std::move(element));
        RecordField f;
        switch (lf_take(v.type())) {
        case od::json_type::number:
            f.kind = RecordField::Kind::number;
            f.number = lf_take(v.get_double());
            break;
        case od::json_type::string:
            f.kind = RecordField::Kind::text;
            f.text = lf_take(v.get_string());
            break;
        case od::json_type::null:
            f.kind = RecordField::Kind::null;
            break;
        default:
            f.kind = RecordField::Kind::other;   // skipped by the iteration
            break;
        }
        if (count++ < RecordFields::g_capacity)
            fields.add(f);
    }
}

} // namespace

std::optional<double> RecordFields::number(std::size_t index) const
{
    if (index >= m_count || m_fields[index].kind != RecordField::Kind::number)
        return std::nullopt;
    return m_fields[index].number;
}

std::string_view RecordFields::text(std::size_t index) const
{
    if (index >= m_count || m_fields[index].kind != RecordField::Kind::text)
        return {};
    return m_fields[index].text;
}

bool RecordFields::isText(std::size_t index) const
{
    return index < m_count && m_fields[index].kind == RecordField::Kind::text;
}

void RecordFields::reset(bool isArray, const char* kindName, bool empty)
{
    m_count = 0;
    m_isArray = isArray;
    m_kindName = kindName;
    m_empty = empty;
}

void RecordFields::add(const RecordField& field)
{
    if (m_count < g_capacity) {
        m_fields[m_count++] = field;
        m_empty = false;
    }
}

void gf_recordFieldsOf(const Json& value, RecordFields& fields)
{
    if (!value.is_array()) {
        fields.reset(false, value.type_name(), gf_jsonEmpty(&value));
        return;
    }
    fields.reset(true, "array", true);
    for (const Json& element : value) {
        RecordField f;
        if (element.is_number()) {
            f.kind = RecordField::Kind::number;
            f.number = element.get<double>();
        } else if (element.is_string()) {
            f.kind = RecordField::Kind::text;
            f.text = element.get_ref<const std::string&>();
        } else if (element.is_null()) {
            f.kind = RecordField::Kind::null;
        } else {
            f.kind = RecordField::Kind::other;
        }
        fields.add(f);
    }
}

struct TrafficReply::State {
    od::parser parser;
    simdjson::padded_string text;
    od::document document;
    RecordFields fields;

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
            throw std::runtime_error(std::string("the reply could not be read: ") + simdjson::error_message(error));
        return value;
    }
};

TrafficReply::TrafficReply() : m_state(std::make_unique<State>()) {}

TrafficReply::~TrafficReply() = default;

void TrafficReply::read(std::string_view text)
{
    if (gf_jsonNestingDepth(text, g_maxReplyDepth) > g_maxReplyDepth)
        throw std::runtime_error("the reply is nested deeper than " + std::to_string(g_maxReplyDepth) + " levels");
    m_state->text = simdjson::padded_string(text);
    m_state->document = lf_take(m_state->parser.iterate(m_state->text));
}

std::optional<int> TrafficReply::status()
{
    return intMember("status");
}

std::optional<int> TrafficReply::intMember(const char* key)
{
    const std::optional<od::value> value = m_state->member(key);
    return value ? lf_intOf(*value) : std::nullopt;
}

std::string TrafficReply::message()
{
    std::optional<od::value> value = m_state->member("message");
    if (!value || lf_take(value->type()) != od::json_type::string)
        return {};
    return std::string(lf_take(value->get_string()));
}

bool TrafficReply::dataEmpty()
{
    std::optional<od::value> data = m_state->member("data");
    if (!data)
        return true;
    lf_readFields(*data, m_state->fields);
    return m_state->fields.isEmpty();
}

bool TrafficReply::forEachRecord(const char* bufferName, const RecordVisitor& visit)
{
    std::optional<od::value> records = m_state->member("data");
    if (records && bufferName != nullptr) {
        if (lf_take(records->type()) != od::json_type::object)
            return false;
        od::value buffer;
        od::object data = lf_take(records->get_object());
        const auto error = data.find_field_unordered(bufferName).get(buffer);
        if (error == simdjson::NO_SUCH_FIELD)
            return false;
        if (error != simdjson::SUCCESS)
            throw std::runtime_error(std::string("the reply could not be read: ") + simdjson::error_message(error));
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
        throw std::runtime_error(std::string("traffic data must be an object, not ") + lf_kindName(type));
    od::object object = lf_take(records->get_object());
    bool any = false;
    for (auto field : object) {
        od::field member = lf_take(std::move(field));
        const std::string_view key = lf_take(member.unescaped_key());
        lf_readFields(member.value(), m_state->fields);
        visit(key, m_state->fields);
        any = true;
    }
    return any;
}

} // namespace jvt
