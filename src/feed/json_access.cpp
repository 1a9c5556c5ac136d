#include "feed/json_access.h"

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

} // namespace jvt
