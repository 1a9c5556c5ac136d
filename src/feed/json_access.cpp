/*
 * Checks and reads JSON replies. gf_parseReply measures the nesting of the raw text before it lets
 * the parser build a document; the small accessors then return a null pointer, no value or an
 * empty string where a member is missing or of the wrong kind, so lookups can be chained without
 * tests in between. RecordFields holds one record as a row of slots, either its own or borrowed
 * from a caller. Its text slots point into memory owned elsewhere, which must outlive them.
 */
#include "feed/json_access.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jvt {

namespace {

// The walk of gf_jsonNestingDepth, a byte at a time.
struct NestingWalk {
    int depth = 0;
    int deepest = 0;
    bool inString = false;

    // Takes the byte at i; returns where the walk goes on (past an escaped
    // byte inside a string), or npos once the depth passed limit.
    std::size_t step(std::string_view text, std::size_t i, int limit)
    {
        const char c = text[i];
        if (inString) {
            // The byte after a backslash is skipped unread, so an escaped quote does not end the
            // string. A backslash as the last byte makes the result one past the text's end, which
            // the callers' less-than tests allow for.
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
                    return std::string_view::npos;
            }
        } else if (c == ']' || c == '}') {
            // Unmatched closing brackets can take the depth below zero; finding them is left to
            // the parser.
            --depth;
        }
        return i + 1;
    }
};

} // namespace

// Stops as soon as the limit is passed, so a result above the limit says that the text is too
// deep, not how deep it is. Within the limit the result is exact.
int gf_jsonNestingDepth(std::string_view text, int limit)
{
    NestingWalk walk;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixty-four bytes at a time: the bytes inside strings are marked from
    // the quotes (each flips in or out), and only the brackets outside them
    // are taken one by one. A block with a backslash is taken a byte at a time.
    const __m128i quoteByte = _mm_set1_epi8('"');
    const __m128i escapeByte = _mm_set1_epi8('\\');
    const __m128i lowerCase = _mm_set1_epi8(0x20);   // [ and ] become { and }, nothing else does
    const __m128i openByte = _mm_set1_epi8('{');
    const __m128i closeByte = _mm_set1_epi8('}');
    const auto maskOf = [](__m128i block, __m128i wanted, int k) {
        // Widened to 64 bits before the shift, as the fourth part moves up by 48 bits. Bit n of
        // the joined mask then stands for byte i + n.
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))))
               << (16 * k);
    };
    while (i + 64 <= text.size()) {
        std::uint64_t quotes = 0, escapes = 0, opens = 0, closes = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 16 * k));
            const __m128i folded = _mm_or_si128(block, lowerCase);
            quotes |= maskOf(block, quoteByte, k);
            escapes |= maskOf(block, escapeByte, k);
            opens |= maskOf(folded, openByte, k);
            closes |= maskOf(folded, closeByte, k);
        }
        if (escapes != 0) {
            // An escape pair that straddles the block's end leaves i one past it. The next block
            // starts from there, so the escaped byte is not looked at again.
            for (const std::size_t end = i + 64; i < end;) {
                i = walk.step(text, i, limit);
                if (i == std::string_view::npos)
                    return walk.deepest;
            }
            continue;
        }
        // Each bit becomes the parity of the quotes up to and including it. Quotes at bytes 2 and
        // 5 set bits 2, 3 and 4: the opening quote counts as inside, the closing one as outside.
        std::uint64_t inside = quotes;
        for (int shift = 1; shift < 64; shift *= 2)
            inside ^= inside << shift;
        // The parity assumed a start outside a string; if the last block ended inside one, every
        // bit is the other way round.
        if (walk.inString)
            inside = ~inside;
        // Takes the marks from the lowest bit up, which is text order. Order matters: "[]" twice
        // reaches depth 1, but counting all openings first would give 2.
        for (std::uint64_t marks = (opens | closes) & ~inside; marks != 0; marks &= marks - 1) {
            if ((opens & marks & (~marks + 1)) != 0) {
                if (++walk.depth > walk.deepest) {
                    walk.deepest = walk.depth;
                    if (walk.deepest > limit)
                        return walk.deepest;
                }
            } else {
                --walk.depth;
            }
        }
        // The top bit is the state after the block's last byte and carries over to the next block
        // or to the bytewise tail.
        walk.inString = (inside >> 63) != 0;
        i += 64;
    }
#endif
    // Handles the last bytes that fill no block, or the whole text where SSE2 is not available.
    while (i < text.size()) {
        i = walk.step(text, i, limit);
        if (i == std::string_view::npos)
            break;
    }
    return walk.deepest;
}

Json gf_parseReply(std::string_view text)
{
    // Exactly g_maxReplyDepth levels still pass. The error is a runtime_error, so a handler for
    // the JSON library's exceptions alone does not catch it.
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
    // The pointer leads into the caller's document and is good only while that document lives
    // unchanged.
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
    // Must come before the signed test, which is also true for unsigned values: one above the
    // int64 range would wrap there and might pass the range check. 3000000000 gives no value, and
    // neither does 2.0, which is a floating-point number.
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
    // Numbers, booleans and strings count as filled, even 0, false and "".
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
    // The library's own parse message can quote the text it last read, which may be part of a
    // license, so just the error id and the byte position are given.
    if (const auto* parse = dynamic_cast<const Json::parse_error*>(&e))
        return "[json.exception.parse_error." + std::to_string(parse->id) + "] parse error at byte " +
               std::to_string(parse->byte);
    return e.what();   // type errors name kinds, never values
}

// ---- the fields of a record -------------------------------------------------------

RecordFields::RecordFields(const RecordFields& other)
{
    *this = other;
}

RecordFields& RecordFields::operator=(const RecordFields& other)
{
    if (this == &other)
        return *this;
    m_count = other.m_count;
    m_isArray = other.m_isArray;
    m_empty = other.m_empty;
    m_kindName = other.m_kindName;
    // Slots in the other object's own storage are copied and the pointer set to this object's
    // storage; copying the pointer would leave it dangling once the other is gone. Borrowed slots
    // stay shared.
    if (other.m_slots == other.m_own) {
        std::copy(other.m_own, other.m_own + other.m_count, m_own);
        m_slots = m_own;
    } else {
        m_slots = other.m_slots;
    }
    return *this;
}

void RecordFields::reset(bool isArray, const char* kindName, bool empty)
{
    m_slots = m_own;
    m_count = 0;
    m_isArray = isArray;
    m_kindName = kindName;
    m_empty = empty;
}

void RecordFields::add(const RecordField& field)
{
    // Borrowed slots are first copied into own storage, so adding never writes to the caller's
    // array. They fit, because show has cut the count to g_capacity.
    if (m_slots != m_own) {
        std::copy(m_slots, m_slots + m_count, m_own);
        m_slots = m_own;
    }
    // Fields beyond the capacity are dropped without a sign; those before them keep their
    // positions.
    if (m_count < g_capacity) {
        Slot& slot = m_own[m_count++];
        slot.kind = field.kind;
        if (field.kind == RecordField::Kind::text) {
            slot.text = field.text.data();
            slot.length = static_cast<std::uint32_t>(field.text.size());
        } else {
            slot.number = field.number;
        }
        m_empty = false;
    }
}

void RecordFields::show(const Slot* slots, std::size_t count, bool isArray, const char* kindName, bool empty)
{
    // Nothing is copied: the caller's slots must stay valid until the next reset or add.
    m_slots = slots;
    m_count = std::min(count, g_capacity);
    m_isArray = isArray;
    m_kindName = kindName;
    m_empty = empty;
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
            // Taken by reference, so the field points at the string inside the document. A copy
            // would die at the end of this statement and leave the slot dangling.
            f.text = element.get_ref<const std::string&>();
        } else if (element.is_null()) {
            f.kind = RecordField::Kind::null;
        } else {
            // Booleans and nested values still take a slot, so the fields after them keep their
            // index.
            f.kind = RecordField::Kind::other;
        }
        fields.add(f);
    }
}

} // namespace jvt
