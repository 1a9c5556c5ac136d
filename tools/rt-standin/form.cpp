/*
 * Splits a form body into fields and decodes their values, noting what is wrong with the body
 * instead of stopping at the first problem. A field with a name is kept even if its value is badly
 * encoded, so a caller can judge both the fields and the list of problems. The masking functions
 * shorten a secret for display, and the last two check the written form of numbers without
 * converting them.
 */
#include "rt-standin/form.h"

#include <fmt/format.h>

namespace jvt::standin {

namespace {

int lf_hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters that may not stand unencoded in a form value.
bool lf_needsEncoding(unsigned char c)
{
    return c <= 0x20 || c >= 0x7f || c == '#' || c == '"' || c == '<' || c == '>' || c == '\\';
}

} // namespace

// Returns the first field of that name, or null. The pointer goes into the fields vector, so
// adding a field can invalidate it.
const FormField* ParsedForm::find(std::string_view name) const
{
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

std::optional<std::string> ParsedForm::value(std::string_view name) const
{
    if (const auto* f = find(name)) return f->value;
    return std::nullopt;
}

// Decodes %XX only; a plus sign stays a plus sign. A cut-off or non-hex escape gives nullopt for
// the whole text.
std::optional<std::string> gf_percentDecode(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        // Two digits must follow: "%4" stops here, while "%41" gives 4 * 16 + 1 = 65, the letter
        // A.
        if (i + 2 >= raw.size()) return std::nullopt;
        int hi = lf_hexDigit(raw[i + 1]);
        int lo = lf_hexDigit(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

ParsedForm gf_parseForm(std::string_view body)
{
    ParsedForm form;
    if (body.empty()) {
        form.problems.push_back("empty body");
        return form;
    }
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view item = body.substr(start, end - start);
        if (item.empty()) {
            // For "a=1&&b=2" this reports offset 4.
            form.problems.push_back(fmt::format("empty field at offset {}", start));
        } else {
            size_t eq = item.find('=');
            if (eq == std::string_view::npos) {
                form.problems.push_back(fmt::format("field without '=': \"{}\"", item.substr(0, 40)));
            } else if (eq == 0) {
                form.problems.push_back("field without a name");
            } else {
                FormField field;
                // The name is kept as sent, without decoding.
                field.name = std::string(item.substr(0, eq));
                field.rawValue = std::string(item.substr(eq + 1));
                for (unsigned char c : field.rawValue) {
                    if (lf_needsEncoding(c)) {
                        form.problems.push_back(fmt::format("field {}: value not URL-encoded", field.name));
                        // One report per field is enough, however many characters are at fault.
                        break;
                    }
                }
                if (auto decoded = gf_percentDecode(field.rawValue)) {
                    field.value = std::move(*decoded);
                } else {
                    form.problems.push_back(fmt::format("field {}: bad percent escape", field.name));
                    field.value = field.rawValue;
                }
                // Must run before the push_back, or the field would find itself. Both copies are
                // kept, and find returns the first.
                if (form.find(field.name)) form.problems.push_back(fmt::format("field {} given twice", field.name));
                form.fields.push_back(std::move(field));
            }
        }
        if (end == body.size()) break;
        start = end + 1;
        // For "a=1&" start becomes 4, the body's size. Leaving here avoids a second report of an
        // empty field.
        if (start == body.size()) {
            form.problems.push_back("body ends with '&'");
            break;
        }
    }
    return form;
}

// From 8 characters on the first three are shown: abcdefgh gives "abc*** (8 chars)". Shorter ones
// show their length alone.
std::string gf_maskSecret(std::string_view secret)
{
    if (secret.size() < 8) return fmt::format("*** ({} chars)", secret.size());
    return fmt::format("{}*** ({} chars)", secret.substr(0, 3), secret.size());
}

// Splits at '&' as gf_parseForm does and copies other items unchanged. Each item of that name is
// masked, and the length shown is that of the still encoded value.
std::string gf_maskFieldInBody(std::string_view body, std::string_view name)
{
    std::string out;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view item = body.substr(start, end - start);
        size_t eq = item.find('=');
        if (eq != std::string_view::npos && item.substr(0, eq) == name)
            out += fmt::format("{}={}", name, gf_maskSecret(item.substr(eq + 1)));
        else
            out += item;
        if (end == body.size()) break;
        out += '&';
        start = end + 1;
    }
    return out;
}

// With decimals 2, "-12.50" passes; "12.5", ".50" and "1234.50" do not, since one to three digits
// must stand before the point.
bool gf_isFixedDecimal(std::string_view text, int decimals)
{
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    size_t intDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++intDigits;
    if (intDigits == 0 || intDigits > 3 || i >= text.size() || text[i] != '.') return false;
    ++i;
    size_t frac = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++frac;
    return i == text.size() && static_cast<int>(frac) == decimals;
}

bool gf_isUnsignedInt(std::string_view text)
{
    // Nine digits at most, so the value fits a 32-bit int.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace jvt::standin
