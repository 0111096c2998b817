#include "protocol/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorl {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// --- the value ---

TEST(JSONValue, IntAccessorTakesOnlyIntegralNumbersBelow9e15) {
  struct Case {
    JSON value;
    std::optional<int64_t> expected;
  };
  const std::vector<Case> cases = {
      {3.0, 3},
      {-7, -7},
      {-0.0, 0},
      {8999999999999999.0, 8999999999999999},
      {-8999999999999999.0, -8999999999999999},
      {3.5, std::nullopt},
      {-0.5, std::nullopt},
      {9e15, std::nullopt},
      {-9e15, std::nullopt},
      {1e300, std::nullopt},
      {nan, std::nullopt},
      {inf, std::nullopt},
      {-inf, std::nullopt},
      {"5", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.asInt(), c.expected) << c.value.asDouble().value_or(-1);
  }
}

TEST(JSONValue, AccessorsAnswerAbsentForOtherAlternatives) {
  const JSON number = 1;
  const JSON text = "1";
  const JSON flag = true;
  const JSON empty;
  EXPECT_EQ(number.asDouble(), 1.0);
  EXPECT_FALSE(number.asBool());
  EXPECT_FALSE(number.asString());
  EXPECT_FALSE(text.asDouble());
  EXPECT_EQ(*text.asString(), "1");
  EXPECT_EQ(flag.asBool(), true);
  EXPECT_FALSE(flag.asInt());
  EXPECT_FALSE(flag.asDouble());
  EXPECT_TRUE(empty.isNull());
  EXPECT_FALSE(empty.asBool());
  EXPECT_FALSE(empty.asArray());
  EXPECT_FALSE(empty.asObject());
  EXPECT_FALSE(JSON::array().asObject());
  EXPECT_FALSE(JSON::object().asArray());
}

TEST(JSONValue, FindAnswersOnlyPresentMembersOfObjects) {
  const JSON members = JSON::object({{"a", 1}, {"b", "x"}});
  ASSERT_NE(members.find("b"), nullptr);
  EXPECT_EQ(*members.find("b"), JSON("x"));
  EXPECT_EQ(members.find("c"), nullptr);
  EXPECT_EQ(members.find(""), nullptr);
  EXPECT_EQ(JSON::object().find("a"), nullptr);
  EXPECT_EQ(JSON::array({"a"}).find("a"), nullptr);
  EXPECT_EQ(JSON("a").find("a"), nullptr);
  EXPECT_EQ(JSON().find("a"), nullptr);
}

TEST(JSONValue, SetTurnsNonObjectsIntoObjectsAndReplacesMembers) {
  JSON value = JSON::array({1, 2});
  value.set("a", 1).set("b", 2).set("a", "again");
  EXPECT_EQ(value, JSON::object({{"a", "again"}, {"b", 2}}));
  JSON empty;
  empty.set("x", nullptr);
  EXPECT_EQ(empty, JSON::object({{"x", nullptr}}));
}

TEST(JSONValue, EqualityIsStructural) {
  EXPECT_EQ(JSON(1), JSON(1.0));
  EXPECT_EQ(JSON(-0.0), JSON(0));
  EXPECT_NE(JSON(nan), JSON(nan));
  EXPECT_NE(JSON::array({nan}), JSON::array({nan}));
  EXPECT_NE(JSON(0), JSON(false));
  EXPECT_NE(JSON(0), JSON());
  EXPECT_NE(JSON(""), JSON());
  EXPECT_NE(JSON::array(), JSON::object());
  EXPECT_EQ(JSON::array({1, "x", nullptr}), JSON::array({1.0, std::string("x"), JSON()}));
  EXPECT_NE(JSON::array({1, 2}), JSON::array({2, 1}));
  EXPECT_EQ(JSON::object({{"a", 1}, {"b", 2}}), JSON::object({{"b", 2}, {"a", 1}}));
  EXPECT_NE(JSON::object({{"a", 1}}), JSON::object({{"a", 1}, {"b", 2}}));
  EXPECT_NE(JSON::object({{"a", 1}}), JSON::object({{"a", 2}}));
}

TEST(JSONValue, CopiesAreIndependent) {
  JSON original = JSON::object({{"list", JSON::array({1})}});
  JSON copy = original;
  copy.asObject()->at("list").asArray()->push_back(2);
  copy.set("extra", true);
  EXPECT_EQ(original, JSON::object({{"list", JSON::array({1})}}));
  EXPECT_EQ(copy.write(), R"({"extra":true,"list":[1,2]})");
}

// --- writing ---

TEST(JSONWrite, WritesCompactTextByTheFixedRules) {
  struct Case {
    JSON value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {5.0, "5"},
      {0.5, "0.5"},
      {-0.0, "0"},
      {-7, "-7"},
      {8999999999999999.0, "8999999999999999"},
      {9e15, "9e+15"},
      {1e16, "1e+16"},
      {-1e16, "-1e+16"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "1e-07"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {true, "true"},
      {false, "false"},
      {nullptr, "null"},
      {"", R"("")"},
      {"a/b", R"("a/b")"},
      {"é ☃ 😀 \u2028", "\"é ☃ 😀 \u2028\""},
      {JSON::array(), "[]"},
      {JSON::object(), "{}"},
      {JSON::array({1, "x", nullptr, JSON::array({false})}), R"([1,"x",null,[false]])"},
      {JSON::object({{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})"},
      {JSON::object({{"b", 1}, {"a", JSON::object({{"z", 1}, {"y", 2}})}}), R"({"a":{"y":2,"z":1},"b":1})"},
      {JSON::object({{"ab", 1}, {"a", 2}, {"B", 3}, {"_", 4}}), R"({"B":3,"_":4,"a":2,"ab":1})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.write(), c.text);
  }
}

TEST(JSONWrite, EscapesQuotesBackslashesAndControlCharactersOnly) {
  const std::string text = std::string("\"\\\b\f\n\r\t") + '\0' + "\x01\x1f\x7f /";
  EXPECT_EQ(JSON(text).write(), R"("\"\\\b\f\n\r\t\u0000\u0001\u001f)" "\x7f /\"");
}

TEST(JSONWrite, WritesInvalidUTF8AsReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string written;  // between the quotes
  };
  const std::vector<Case> cases = {
      {"a\xFF" "b", "a" + r + "b"},
      {"\x80", r},
      {"\xC0\xAF", r + r},                   // overlong '/'
      {"\xE2\x82", r},                       // truncated sequence: one replacement
      {"\xE2\x82x", r + "x"},
      {"\xED\xA0\x80", r + r + r},           // an encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
      {"\xF0\x9F\x98", r},
      {"12345678\xF0\x9F\x98\x80", "12345678\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JSON(c.bytes).write(), '"' + c.written + '"');
  }
}

TEST(JSONWrite, NonFiniteNumberAnywhereFails) {
  for (double bad : {nan, inf, -inf}) {
    EXPECT_THROW(JSON(bad).write(), JSONError);
    EXPECT_THROW(JSON::array({1, bad}).write(), JSONError);
    EXPECT_THROW(JSON::object({{"a", JSON::object({{"b", JSON::array({"x", bad})}})}}).write(), JSONError);
  }
}

TEST(JSONWrite, FailedWriteToLeavesTheOutputAsItWas) {
  std::string out = "kept";
  EXPECT_THROW(JSON::object({{"a", "long enough to be appended first"}, {"b", nan}}).writeTo(out), JSONError);
  EXPECT_EQ(out, "kept");
  JSON::array({1}).writeTo(out);
  EXPECT_EQ(out, "kept[1]");
}

TEST(JSONWrite, StringsRoundTripWhereverTheSpecialBytesFall) {
  // Every special byte at every offset of strings longer than one word, so that word scans and
  // the byte loop both meet them.
  const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "é", "😀"};
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::string text = std::string(at, 'a') + special + std::string(20 - at, 'b');
      EXPECT_EQ(JSON::parse(JSON(text).write()), JSON(text)) << at;
    }
  }
}

// --- reading ---

TEST(JSONRead, ReadsEachKindOfValue) {
  EXPECT_EQ(JSON::parse("1"), JSON(1));
  EXPECT_TRUE(JSON::parse("1").isNumber());
  EXPECT_EQ(JSON::parse("true"), JSON(true));
  EXPECT_EQ(JSON::parse("false"), JSON(false));
  EXPECT_TRUE(JSON::parse("null").isNull());
  EXPECT_EQ(JSON::parse(R"([1,"x",null])"), JSON::array({1, "x", nullptr}));
  EXPECT_EQ(JSON::parse(R"("a\/b")"), JSON("a/b"));
  EXPECT_EQ(JSON::parse(" \t\r\n{ \"b\" : [ ] , \"a\" : { } } \n"),
            JSON::object({{"a", JSON::object()}, {"b", JSON::array()}}));
}

TEST(JSONRead, ReadsNumbersAsDoubles) {
  struct Case {
    const char* text;
    double value;
  };
  const std::vector<Case> cases = {
      {"1.0", 1},
      {"1e0", 1},
      {"1E+0", 1},
      {"-0", -0.0},
      {"0.5", 0.5},
      {"-12.5e-1", -1.25},
      {"8999999999999999", 8999999999999999.0},
      {"123456789012345678", 123456789012345678.0},
      {"12345678901234567890123", 1.2345678901234568e22},
      {"9007199254740993", 9007199254740992.0},  // beyond 2^53: the nearest double
      {"0.30000000000000004", 0.1 + 0.2},
      {"4.9e-324", 5e-324},
      // Beyond the range of a double: infinities and zeros of the number's sign.
      {"1e400", inf},
      {"-1e400", -inf},
      {"1.7976931348623159e308", inf},
      {"1e-400", 0},
      {"-1e-400", -0.0},
      {"0.0000000001e-330", 0},
      {"1e99999999999999999999999", inf},
      {"0.000001e99999999999999999999999", inf},
  };
  for (const Case& c : cases) {
    std::optional<double> read = JSON::parse(c.text).asDouble();
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, c.value) << c.text;
    EXPECT_EQ(std::signbit(*read), std::signbit(c.value)) << c.text;
  }
  const std::string hugeInteger = "1" + std::string(400, '0');
  EXPECT_EQ(JSON::parse(hugeInteger).asDouble(), inf);
  EXPECT_EQ(JSON::parse("-0." + std::string(400, '0') + "1").asDouble(), 0.0);
  EXPECT_EQ(JSON::parse(hugeInteger + "e-500").asDouble(), 1e-100);
}

TEST(JSONRead, OutOfRangeNumberReadsButCannotBeWritten) {
  const JSON point = JSON::parse(R"({"x":1e400,"y":2})");
  EXPECT_EQ(point.find("x")->asDouble(), inf);
  EXPECT_FALSE(point.find("x")->asInt());
  EXPECT_THROW(point.write(), JSONError);
}

TEST(JSONRead, RepeatedKeyKeepsTheLastOccurrence) {
  EXPECT_EQ(JSON::parse(R"({"a":1,"b":2,"a":[3]})"), JSON::object({{"a", JSON::array({3})}, {"b", 2}}));
  EXPECT_EQ(JSON::parse(R"({"a":{"x":1},"a":{"y":2}})"), JSON::object({{"a", JSON::object({{"y", 2}})}}));
}

TEST(JSONRead, DecodesEscapes) {
  struct Case {
    const char* text;
    std::string value;
  };
  const std::vector<Case> cases = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u00E9\u2603")", "Aéé☃"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\ud83d\ude00")", "😀"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      // A lone surrogate reads as U+FFFD; what follows it is read on its own.
      {R"("\ud800")", "\xEF\xBF\xBD"},
      {R"("\udc00x")", "\xEF\xBF\xBDx"},
      {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"("\ud800\n")", "\xEF\xBF\xBD\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JSON::parse(c.text), JSON(c.value)) << c.text;
  }
}

TEST(JSONRead, RejectsMalformedText) {
  const std::vector<std::string> cases = {
      "",
      " ",
      "nul",
      "True",
      "[1,]",
      "[1 2]",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({a:1})",
      "01",
      "-",
      "1.",
      ".5",
      "1e",
      "+1",
      "NaN",
      "Infinity",
      "0x10",
      R"("abc)",
      R"("\x")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\ud800\u12")",
      "\"tab\there\"",
      "\"bad \xFF byte\"",
      "\"overlong \xC0\xAF\"",
      "\"surrogate \xED\xA0\x80\"",
      "\xEF\xBB\xBF{}",  // a byte order mark is not white space
      "{} {}",
      "1 x",
      std::string("[1]\0", 4),
  };
  for (const std::string& text : cases) {
    EXPECT_THROW(JSON::parse(text), JSONError) << text;
  }
}

TEST(JSONRead, NestingIsLimitedWithoutExhaustingTheStack) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const JSON deepest = JSON::parse(nested(JSON::maxDepth));
  EXPECT_EQ(deepest.write(), nested(JSON::maxDepth));
  EXPECT_THROW(JSON::parse(nested(JSON::maxDepth + 1)), JSONError);
  EXPECT_THROW(JSON::parse(std::string(100000, '[')), JSONError);

  std::string objects;
  for (int i = 0; i <= JSON::maxDepth; ++i) {
    objects += R"({"a":)";
  }
  objects += "1" + std::string(JSON::maxDepth + 1, '}');
  EXPECT_THROW(JSON::parse(objects), JSONError);
  EXPECT_NO_THROW(JSON::parse(objects.substr(5, objects.size() - 6)));
}

TEST(JSONRead, WrittenTextReadsBackAsTheSameValue) {
  const JSON value = JSON::object({
      {"id", 7},
      {"ok", true},
      {"result", JSON::object({{"text", "line\n\"quoted\" \\ é 😀 \x01"}, {"ratio", 0.1}, {"list", JSON::array({-1, 1e16, nullptr})}})},
  });
  const std::string text = value.write();
  EXPECT_EQ(JSON::parse(text), value);
  EXPECT_EQ(JSON::parse(text).write(), text);
}

}  // namespace
}  // namespace quorl
