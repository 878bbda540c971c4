// The JSON reader and writer of the scenario metadata.
#include <gtest/gtest.h>

#include "io/errors.hpp"
#include "io/json.hpp"

namespace vq::testing {
namespace {

TEST(Json, StringsRoundTripWithEscapes)
{
    // Quote, backslash, line break, tab, a control character and a two-byte character: what JSON
    // must escape beside what may pass through unescaped.
    const std::string odd = "PROJCRS[\"a \\ b\"]\n\ttab\x01 \xc3\xa9";
    const JsonValue v = parse_json("{\"k\": " + json_string(odd) + "}", "t.json");
    ASSERT_NE(v.find("k"), nullptr);
    EXPECT_EQ(v.find("k")->text, odd);
    // The pair d83d, de00 is one character, U+1F600, so it must come back as four bytes of UTF-8
    // and not as two of three bytes.
    EXPECT_EQ(parse_json("\"\\u00e9\\ud83d\\ude00\\/\"", "t.json").text, "\xc3\xa9\xf0\x9f\x98\x80/");
}

TEST(Json, BytesOfNoCharacterAreWrittenAsTheCharacterOfTheirValue)
{
    // a file name in Latin-1, cut or garbled UTF-8: the JSON stays UTF-8
    const struct {
        // The bytes ed a0 80 would spell the surrogate U+D800, which UTF-8 does not allow, so the
        // three are escaped one by one.
        std::string in, out;
    } cases[] = {
        {"dem\xe9.tif", "\"dem\\u00e9.tif\""},
        {"cut\xc3", "\"cut\\u00c3\""},
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"\xff\xfe", "\"\\u00ff\\u00fe\""},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(json_string(c.in), c.out);
        EXPECT_NO_THROW(parse_json(json_string(c.in), "t.json"));
    }
    // Not a round trip: the lone byte e9 comes back as the two bytes c3 a9.
    EXPECT_EQ(parse_json(json_string("dem\xe9.tif"), "t.json").text, "dem\xc3\xa9.tif");
}

TEST(Json, NumbersArraysAndNull)
{
    const JsonValue v = parse_json(" {\"a\": [1, -2.5e3, 0.1], \"b\": null, \"c\": true} ", "t.json");
    ASSERT_EQ(v.find("a")->items.size(), 3u);
    EXPECT_EQ(v.find("a")->items[1].number, -2500.0);
    EXPECT_EQ(v.find("a")->items[2].number, 0.1);
    EXPECT_EQ(v.find("b")->kind, JsonValue::Kind::null);
    EXPECT_TRUE(v.find("c")->boolean);
    EXPECT_EQ(json_number(0.1), "0.1");
    EXPECT_EQ(json_number(5934567.25), "5934567.25");
}

TEST(Json, MalformedTextIsRefusedWithItsPosition)
{
    // The last two are well formed by their characters alone: half a surrogate pair, and a number
    // beyond the range of a double.
    for (const char *bad : {"{", "{\"a\" 1}", "[1,]", "01", "\"\\x\"", "{\"a\":1} x", "\"\\ud800\"", "[1e999]"}) {
        try {
            parse_json(bad, "bad.json");
            ADD_FAILURE() << bad;
        } catch (const InputError &e) {
            EXPECT_NE(std::string(e.what()).find("bad.json: line 1, column"), std::string::npos) << e.what();
        }
    }
    // The brackets balance, so what is refused here is the depth of nesting.
    EXPECT_THROW(parse_json(std::string(100, '[') + std::string(100, ']'), "deep.json"), InputError);
}

} // namespace
} // namespace vq::testing
