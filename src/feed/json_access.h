#pragma once
// Bounds-safe, kind-checked reads of the service's JSON replies. Objects are
// kept sorted by member name (nlohmann::json): nothing the program does with a
// reply depends on the service's member order (the records of a batch are
// stamped one by one, the parked records are sorted by age), and a document-
// order object costs a linear search per member, which makes a large traffic
// reply quadratic to parse.
#include <cstddef>
#include <exception>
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

} // namespace jvt
