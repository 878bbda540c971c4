#pragma once
// A small JSON reader and the string escaping of a writer: enough for the
// metadata files that travel with a scenario (RFC 8259; numbers as double).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

struct JsonMember;

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;    // array
    std::vector<JsonMember> members; // object, in file order

    // The member `key` of an object, or null when absent (or not an object).
    const JsonValue *find(std::string_view key) const;
};

// One member of an object (a struct of its own: a pair of a type not yet
// complete is not allowed as a vector's element).
struct JsonMember {
    std::string key;
    JsonValue value;
};

// Parses a whole JSON text. Throws InputError naming `source` and the
// position (line and column) of the first fault.
JsonValue parse_json(std::string_view text, const std::string &source);

// `s` as a JSON string, quoted, with quotes, backslashes and control
// characters escaped.
std::string json_string(std::string_view s);

// A finite double with the fewest digits that read back as the same value;
// non-finite values are written as null (JSON has no infinity).
std::string json_number(double x);

} // namespace vq
