/*
 * Exercises the JSON layer end to end. A JSONWriter builds text through chained begin, key, value
 * and end calls, and can stream that text to a sink in fixed-size pieces. encodeJSON and
 * decodeJSON convert typed values through per-type codecs and return results that are empty on
 * failure and carry an error message. JSONValue holds untyped documents with equality and hashing
 * by value. The last tests feed malformed, truncated, deep and mistyped input to the Snapshot and
 * SyncResponse decoders, and check that each one fails with an error, with the exact
 * path-qualified message where one is given.
 */
#include "Model/JSONValue.h"
#include "Model/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace quilm;

TEST(JSONWriter, EscapesWhatJSONRequiresAndPassesTheRestThrough) {
    JSONWriter out;
    // The second text holds each character JSON must escape, plus '/', which may be escaped but is
    // written as is. The embedded NUL needs an explicit length, since a C string would end there.
    out.beginArray()
        .value("plain")
        .value(std::string_view("q\"b\\s/\n\r\t\b\f\x01\x1f"))
        .value("Zürich ☕ 𝄞")
        .value(std::string_view("nul\0in", 6))
        .value("a long text of more than eight bytes with one \" in the middle")
        .endArray();
    EXPECT_EQ(out.text(), R"(["plain","q\"b\\s/\n\r\t\b\f\u0001\u001f","Zürich ☕ 𝄞","nul\u0000in",)"
                          R"("a long text of more than eight bytes with one \" in the middle"])");
    // Every text reads back as it was.
    const auto back = decodeJSON<std::vector<std::string>>(out.text()).value();
    EXPECT_EQ(back[1], "q\"b\\s/\n\r\t\b\f\x01\x1f");
    EXPECT_EQ(back[3], std::string_view("nul\0in", 6));
}

TEST(JSONWriter, EveryByteValueEscapesCorrectlyAtEveryPositionOfAWord) {
    // The escape scan looks at eight bytes at a time: a byte to escape must be found wherever
    // it sits, in whole words and in the tail.
    for (int c = 0; c < 128; ++c) {
        // The lengths cover a tail alone (1), a tail one short of a word (7), exactly one word
        // (8), a word plus one byte (9), two words (16) and two words plus one byte (17). So the
        // byte at each position lands in both the word path and the tail path.
        for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u}) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'x');
                text[at] = static_cast<char>(c);
                // Success is judged by the round trip, not by the exact escape text.
                const auto json = encodeJSON(text).value();
                const auto back = decodeJSON<std::string>(json);
                ASSERT_TRUE(back) << c << " " << length << " " << at << " " << json;
                ASSERT_EQ(*back, text) << c << " " << length << " " << at;
            }
        }
    }
}

// Other writers print large numbers as plain integers (1e20 as 100000000000000000000); they are
// read as doubles, losing what a double cannot hold, rather than making the whole text unreadable.
TEST(JSONReader, IntegersBeyondSixtyFourBitsAreReadAsDoubles) {
    // 2^64 - 1 and 2^64 both read as the double 2^64. The 30-digit number in quotes stays a
    // string, and -2^63, which does fit in 64 bits, still comes back as a number.
    const std::string text = R"([100000000000000000000,-100000000000000000000,)"
                             R"(18446744073709551616,18446744073709551615,)"
                             R"("123456789012345678901234567890",-9223372036854775808])";
    const JSONValue read = decodeJSON<JSONValue>(text).value();
    const JSONValue::Array& items = read.asArray();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].asNumber(), 1e20);
    EXPECT_EQ(items[1].asNumber(), -1e20);
    EXPECT_EQ(items[2].asNumber(), 18446744073709551616.0);
    EXPECT_EQ(items[3].asNumber(), 18446744073709551615.0);
    EXPECT_EQ(items[4].asString(), "123456789012345678901234567890");
    EXPECT_EQ(items[5].asNumber(), -9223372036854775808.0);

    // A typed record whose position is a double accepts the same oversized integer.
    const std::string pull = R"({"rev":3,"full":false,"tasks":[{"id":"t","title":"T",)"
                             R"("notes":"","status":"open","when":"inbox","tags":[],)"
                             R"("checklist":[],"position":100000000000000000000,"purged":false,)"
                             R"("createdAt":"","updatedAt":"","rev":3}],"projects":[],)"
                             R"("areas":[],"headings":[]})";
    const Decoded<SyncResponse> reply = decodeJSON<SyncResponse>(pull);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->tasks.at(0).position, 1e20);
    // An integer field still refuses what it cannot hold.
    EXPECT_FALSE(decodeJSON<std::int64_t>("100000000000000000000"));
}

TEST(JSONWriter, NumbersUseTheShortestTextThatReadsBackExactly) {
    struct Case {
        double number;
        const char* text;
    };
    // Each case fixes the exact text. 1e300 prints with an explicit '+' in the exponent, and 2^64
    // switches to 17 significant digits in exponent form instead of its 20-digit integer.
    for (const Case& c :
         {Case{0.1, "0.1"}, Case{1024, "1024"}, Case{-0.25, "-0.25"},
          Case{1.7e12 + 0.5, "1700000000000.5"}, Case{1e300, "1e+300"}, Case{5e-324, "5e-324"},
          // 20 digits would be beyond what 64-bit integer readers take
          Case{18446744073709551616.0, "1.8446744073709552e+19"}}) {
        EXPECT_EQ(encodeJSON(c.number).value(), c.text);
        EXPECT_EQ(decodeJSON<double>(c.text).value(), c.number) << c.text;
    }
    // These values have no short exact text, so only the round trip is checked. The literal
    // 9007199254740993.0 is already rounded to 2^53 when it is compiled.
    for (double number :
         {0.1 + 0.2, 1.0 / 3.0, 123456789.123456789, -1e-10, std::numeric_limits<double>::max(),
          9007199254740993.0, 9.3e18, -9.3e18, 1e21}) {
        EXPECT_EQ(decodeJSON<double>(encodeJSON(number).value()).value(), number);
    }
    // The most negative 64-bit integer writes and reads exactly. An integer field accepts "5.0"
    // because its fraction is zero.
    EXPECT_EQ(encodeJSON(std::numeric_limits<std::int64_t>::min()).value(), "-9223372036854775808");
    EXPECT_EQ(decodeJSON<std::int64_t>("-9223372036854775808").value(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decodeJSON<std::int64_t>("9223372036854775807").value(),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(decodeJSON<std::int64_t>("5.0").value(), 5);
    // NaN and the infinities have no JSON form, so encoding them fails instead of writing text.
    EXPECT_FALSE(encodeJSON(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(encodeJSON(-std::numeric_limits<double>::infinity()));
}

TEST(JSONWriter, StreamsInPiecesThatJoinToTheWholeText) {
    std::vector<std::string> values;
    // Each value mixes a run of letters, a quote, a newline, a run of 'z' and a backslash. The run
    // lengths cycle on i % 37 and i % 11, so the escapes fall at varying offsets.
    for (int i = 0; i < 500; ++i) {
        values.push_back(std::string(static_cast<std::size_t>(i % 37), 'a' + i % 26) + "\"\n" +
                         std::string(static_cast<std::size_t>(i % 11), 'z') + "\\");
    }
    const std::string whole = encodeJSON(values).value();

    // Every piece size, so that pieces end inside keys, plain texts and escaped texts alike.
    for (std::size_t size = 16; size < 400; size += 7) {
        std::string joined;
        int pieces = 0;
        // The sink appends each piece and returns true to keep going; the second argument to
        // streamTo is the piece size under test.
        JSONWriter out(std::string(), 0);
        out.streamTo(
            [&](std::string_view piece) {
                joined += piece;
                ++pieces;
                return true;
            },
            size);
        JSONCodec<std::vector<std::string>>::write(out, values);
        EXPECT_TRUE(out.flush());
        // The joined pieces must equal the one-shot encoding byte for byte, and the text must have
        // been split into more than ten pieces.
        ASSERT_TRUE(joined == whole) << "pieces of " << size << " bytes";
        EXPECT_GT(pieces, 10);
    }

    // A sink that fails is not called again, and flush() says so.
    int calls = 0;
    JSONWriter failing;
    failing.streamTo(
        [&](std::string_view) {
            ++calls;
            return false;
        },
        64);
    JSONCodec<std::vector<std::string>>::write(failing, values);
    EXPECT_FALSE(failing.flush());
    // One call shows that once the sink returns false, the writer stops calling it for the rest of
    // the values.
    EXPECT_EQ(calls, 1);
}

TEST(JSONWriter, ReusedBufferStartsEmpty) {
    std::string buffer = "left over from before";
    // Whatever the moved-in string held is discarded: take() returns only the newly written
    // object.
    JSONWriter out(std::move(buffer), 4);
    out.beginObject().key("k").value(true).endObject();
    EXPECT_EQ(out.take(), R"({"k":true})");
}

// ---- JSONValue

TEST(JSONValue, DecodesEachKindAndKeepsBooleansAndNumbersApart) {
    // true and 1 decode to different kinds, so a boolean never equals the number 1.
    EXPECT_EQ(decodeJSON<JSONValue>("true").value(), JSONValue(true));
    EXPECT_EQ(decodeJSON<JSONValue>("1").value(), JSONValue(1.0));
    EXPECT_NE(decodeJSON<JSONValue>("true").value(), decodeJSON<JSONValue>("1").value());
    EXPECT_EQ(decodeJSON<JSONValue>("null").value(), JSONValue());
    EXPECT_EQ(decodeJSON<JSONValue>(R"("t")").value(), JSONValue("t"));
    EXPECT_EQ(decodeJSON<JSONValue>("[1,null,\"a\"]").value(),
              JSONValue(JSONValue::Array{1, nullptr, "a"}));
    EXPECT_EQ(encodeJSON(decodeJSON<JSONValue>("[1,null]").value()).value(), "[1,null]");
    // An empty array and an empty object differ, even though neither has members.
    EXPECT_NE(JSONValue(JSONValue::Array{}), JSONValue(JSONValue::Object{}));
    // Numbers are doubles: an integer beyond 2^53 loses precision.
    EXPECT_EQ(decodeJSON<JSONValue>("9007199254740993").value().asNumber(), 9007199254740992.0);
    EXPECT_EQ(decodeJSON<JSONValue>("18446744073709551615").value().asNumber(),
              18446744073709551616.0);
}

TEST(JSONValue, ObjectsEqualAndHashAlikeWhateverTheKeyOrder) {
    const JSONValue ab = decodeJSON<JSONValue>(R"({"a":1,"b":[true,{"c":null}]})").value();
    const JSONValue ba = decodeJSON<JSONValue>(R"({"b":[true,{"c":null}],"a":1})").value();
    // Objects compare as key sets, so reordering keys changes neither equality nor hash. A missing
    // key or a changed nested value still breaks equality.
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(std::hash<JSONValue>{}(ab), std::hash<JSONValue>{}(ba));
    EXPECT_NE(ab, decodeJSON<JSONValue>(R"({"a":1})").value());
    EXPECT_NE(ab, decodeJSON<JSONValue>(R"({"a":1,"b":[true,{"c":false}]})").value());
}

TEST(JSONValue, NumbersCompareByValue) {
    // 0 and -0 are equal, so they must also hash alike for the hash to stay consistent with
    // equality.
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_EQ(std::hash<JSONValue>{}(JSONValue(0.0)), std::hash<JSONValue>{}(JSONValue(-0.0)));
    const JSONValue nan(std::numeric_limits<double>::quiet_NaN());
    // NaN is unequal even to itself, and an array holding it cannot be encoded.
    EXPECT_NE(nan, nan);
    EXPECT_FALSE(encodeJSON(JSONValue(JSONValue::Array{nan})));
    // An int and a 64-bit integer both become the same number as the double 3.0.
    EXPECT_EQ(JSONValue(3), JSONValue(3.0));
    EXPECT_EQ(JSONValue(std::int64_t{3}), JSONValue(3.0));
}

TEST(JSONValue, DistinctValuesOfEveryKindHashApart) {
    const std::vector<JSONValue> values = {
        JSONValue(),
        JSONValue(false),
        JSONValue(true),
        JSONValue(0.0),
        JSONValue(1.0),
        JSONValue(""),
        JSONValue("a"),
        JSONValue(JSONValue::Array{}),
        JSONValue(JSONValue::Array{nullptr}),
        JSONValue(JSONValue::Object{}),
        JSONValue(JSONValue::Object{{"a", nullptr}}),
        JSONValue(JSONValue::Object{{"a", 1}}),
    };
    // The set size matches the count only if no two values compare equal. The double loop then
    // checks that equality holds exactly on the diagonal, so null, false, 0, the empty string and
    // the empty containers all stay apart.
    std::unordered_set<JSONValue> set(values.begin(), values.end());
    EXPECT_EQ(set.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = 0; j < values.size(); ++j) {
            EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
        }
    }
}

TEST(JSONValue, NullMembersAreWrittenAndStringArraysKeepTheirOrder) {
    const JSONValue body(
        JSONValue::Object{{"deadline", nullptr}, {"tags", JSONValue::stringArray({"b", "a"})}});
    // A null member is written as null instead of being dropped, and stringArray keeps the given
    // order b, a instead of sorting.
    EXPECT_EQ(encodeJSON(body).value(), R"({"deadline":null,"tags":["b","a"]})");
    EXPECT_EQ(body.find("deadline")->kind(), JSONValue::Kind::null);
    // find returns a pointer to the member, or nullptr when the key is absent.
    EXPECT_EQ(body.find("missing"), nullptr);
    EXPECT_EQ(decodeJSON<JSONValue>(encodeJSON(body).value()).value(), body);
}

TEST(JSONValue, OfDuplicateKeysTheFirstWins) {
    // {"a":1,"a":2} keeps a = 1: the later duplicate is ignored.
    EXPECT_EQ(decodeJSON<JSONValue>(R"({"a":1,"a":2})").value(),
              JSONValue(JSONValue::Object{{"a", 1}}));
}

// ---- Hostile input: every decoder must fail cleanly, never crash, hang or balloon.

namespace {

// Builds depth copies of open followed by depth copies of close. With {"a": as open, each level
// nests an object under the previous key.
std::string nested(std::size_t depth, const char* open, const char* close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += open;
    }
    for (std::size_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

// A complete empty snapshot, used as the base for the truncation, concatenation and
// trailing-garbage cases.
const std::string emptySnapshot =
    R"({"rev":0,"needsFullSync":false,"tasks":[],"projects":[],"areas":[],"headings":[],)"
    R"("outbox":[]})";

} // namespace

TEST(HostileInput, IsRefusedWithAnErrorByEveryDecoder) {
    // Inputs cover syntax errors, truncation, text after the document, nesting 100000 levels deep,
    // invalid or overlong UTF-8, a lone surrogate escape, numbers too large or not numbers, and
    // forms JSON does not allow, such as single quotes and comments. The nul-byte case needs the
    // explicit length 10 to keep the byte inside the string.
    const std::vector<std::pair<const char*, std::string>> inputs = {
        {"empty", ""},
        {"whitespace", "  \n "},
        {"truncated", emptySnapshot.substr(0, emptySnapshot.size() / 2)},
        {"truncated string", R"({"rev":0,"x":"abc)"},
        {"trailing garbage", emptySnapshot + "}"},
        {"two documents", emptySnapshot + emptySnapshot},
        {"deep arrays", nested(100000, "[", "]")},
        {"deep objects", nested(100000, R"({"a":)", "}")},
        {"deep unclosed", std::string(100000, '[')},
        {"invalid utf-8", "{\"rev\":0,\"x\":\"\xff\xfe\"}"},
        {"overlong utf-8", "{\"rev\":0,\"x\":\"\xc0\xaf\"}"},
        {"lone surrogate escape", R"({"rev":0,"x":"\ud800"})"},
        {"huge integer", R"({"rev":123456789012345678901234567890})"},
        {"huge exponent", R"({"rev":1e999999})"},
        {"long number", "[" + std::string(100000, '9') + "]"},
        {"nan", R"({"rev":NaN})"},
        {"bare word", "nul"},
        {"control character in text", "[\"a\x01\"]"},
        {"nul byte", std::string("{\"rev\":0\0}", 10)},
        {"single quotes", "{'rev':0}"},
        {"comment", "/* */" + emptySnapshot},
    };
    // Both the Snapshot and the SyncResponse decoder must return a failure for every input.
    for (const auto& [name, text] : inputs) {
        EXPECT_FALSE(decodeJSON<Snapshot>(text)) << name;
        EXPECT_FALSE(decodeJSON<SyncResponse>(text)) << name;
    }
    // A JSONValue reads the kinds that are valid JSON, however deep the parser allows.
    EXPECT_FALSE(decodeJSON<JSONValue>(nested(100000, "[", "]")));
    // 500 levels parse while 100000 do not, so the nesting limit lies between these two depths.
    EXPECT_TRUE(decodeJSON<JSONValue>(nested(500, "[", "]")));
}

TEST(HostileInput, WrongTypesAndDuplicatesFailOrResolveWithoutCrashing) {
    struct Case {
        const char* name;
        std::string text;
        const char* message; // nullptr: decodes
    };
    // Messages name the path to the bad value, such as tasks[0] or outbox[0].entity.kind, followed
    // by what was expected and what was found.
    const std::vector<Case> cases = {
        {"array at the top", "[]", "expected an object, found an array"},
        {"string at the top", R"("snapshot")", "expected an object, found a string"},
        {"null at the top", "null", "expected an object, found null"},
        {"rev as text", R"({"rev":"0"})", "rev: expected an integer, found a string"},
        {"tasks as object", R"({"rev":0,"needsFullSync":false,"tasks":{}})",
         "tasks: expected an array, found an object"},
        {"task as number", R"({"rev":0,"needsFullSync":false,"tasks":[1]})",
         "tasks[0]: expected an object, found a number"},
        {"outbox write without entity",
         R"({"rev":0,"needsFullSync":false,"tasks":[],"projects":[],"areas":[],"headings":[],)"
         R"("outbox":[{"id":"w","method":"POST","path":"/v1/tasks"}]})",
         "outbox[0].entity: missing"},
        {"unknown entity kind",
         R"({"rev":0,"needsFullSync":false,"tasks":[],"projects":[],"areas":[],"headings":[],)"
         R"("outbox":[{"id":"w","method":"POST","path":"/v1/tasks","entity":)"
         R"({"kind":"tag","id":"x"}}]})",
         "outbox[0].entity.kind: unknown value \"tag\""},
        // Of duplicate keys the first is read; the document stays readable.
        {"duplicate keys",
         R"({"rev":1,"rev":"x","needsFullSync":false,"tasks":[],)"
         R"("projects":[],"areas":[],"headings":[],"outbox":[]})",
         nullptr},
    };
    // With a message, the decode must fail with exactly that text. With nullptr it must succeed,
    // and rev is 1 because the first of the duplicate rev keys was read, so the string "x" never
    // reaches the integer check.
    for (const Case& c : cases) {
        const auto snapshot = decodeJSON<Snapshot>(c.text);
        if (c.message) {
            ASSERT_FALSE(snapshot) << c.name;
            EXPECT_EQ(snapshot.error().message, c.message) << c.name;
        } else {
            ASSERT_TRUE(snapshot) << c.name << ": " << snapshot.error().message;
            EXPECT_EQ(snapshot->rev, 1);
        }
    }
}

TEST(HostileInput, EveryPrefixOfAValidSnapshotFailsCleanly) {
    // The snapshot includes optionals, a checklist, a day and an outbox write with a nested
    // payload, so the prefixes cut inside many kinds of value.
    Snapshot snapshot;
    QuilmTask task;
    task.id = "t";
    task.tags = {"a"};
    task.checklist = {{"c", "step", true}};
    task.scheduledFor = Day("2026-03-05");
    snapshot.tasks = {task};
    snapshot.outbox = {{"w", "PATCH", "/v1/tasks/t",
                        JSONValue(JSONValue::Object{{"x", JSONValue::Array{1.5, nullptr}}}),
                        EntityRef(EntityKind::task, "t")}};
    const std::string text = encodeJSON(snapshot).value();
    // The full text first decodes back equal, so every failure below comes from truncation alone.
    ASSERT_EQ(decodeJSON<Snapshot>(text).value(), snapshot);
    // n runs from 0 to one short of the full length, so the empty text and every strict prefix are
    // tried.
    for (std::size_t n = 0; n < text.size(); ++n) {
        EXPECT_FALSE(decodeJSON<Snapshot>(std::string_view(text).substr(0, n))) << n;
    }
}
