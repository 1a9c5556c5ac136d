#pragma once
// Form-encoded request bodies as the traffic service reads them: "k=v&k=v",
// split on '&' and on the first '='. Values are percent-decoded; a '+' stays
// a '+' (the client sends values raw or percent-encoded, never with '+' for a
// blank).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvt::standin {

struct FormField {
    std::string name;
    std::string value;     // decoded
    std::string rawValue;  // as it stood in the body
};

struct ParsedForm {
    std::vector<FormField> fields;    // in body order
    std::vector<std::string> problems; // malformed items, duplicates, unencoded characters

    const FormField* find(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
};

// Splits and decodes a body; never throws.
ParsedForm gf_parseForm(std::string_view body);

// Percent-decodes a value; nullopt when a '%' is not followed by two hex digits.
std::optional<std::string> gf_percentDecode(std::string_view raw);

// Masks a secret for logs: the first characters and the length, never the whole.
std::string gf_maskSecret(std::string_view secret);

// The body with the value of field `name` masked (the request log keeps no
// credential in the clear).
std::string gf_maskFieldInBody(std::string_view body, std::string_view name);

// Value formats of the service's fields.
bool gf_isFixedDecimal(std::string_view text, int decimals); // -?digits.exactly-N-digits
bool gf_isUnsignedInt(std::string_view text);                 // digits only, 1..9 of them

} // namespace jvt::standin
