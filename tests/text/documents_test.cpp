// The JSON and CSV writers: each layout as the documents written with it rely on, nested and empty
// containers, and every control character escaped.
#include "text/documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qinglan {
namespace {

TEST(JsonWriter, EachLayoutNestedAndEmpty) {
  using Layout = JsonWriter::Layout;
  struct Case {
    const char* name;
    std::function<void(JsonWriter&)> write;
    const char* expected;
  };
  const Case cases[] = {
      {"empty array",
       [](JsonWriter& j) {
         j.BeginArray();
         j.End();
       },
       "[]"},
      {"lines, nested, with an empty array and an inline object",
       [](JsonWriter& j) {
         j.BeginArray();
         j.BeginObject();
         j.Key("a");
         j.Number(-1);
         j.Key("b");
         j.BeginArray();
         j.End();
         j.Key("c");
         j.BeginArray();
         j.BeginObject(Layout::kInline);
         j.Key("x");
         j.Bool(true);
         j.Key("y");
         j.Null();
         j.End();
         j.End();
         j.End();
         j.String("z");
         j.End();
       },
       "[\n    {\n        \"a\": -1,\n        \"b\": [],\n        \"c\": [\n            {\"x\": true, \"y\": "
       "null}\n"
       "        ]\n    },\n    \"z\"\n]"},
      {"compact",
       [](JsonWriter& j) {
         j.BeginObject(Layout::kCompact);
         j.Key("t");
         j.String("a\"b");
         j.Key("l");
         j.BeginArray(Layout::kCompact);
         j.Number(1);
         j.Number(2);
         j.End();
         j.End();
       },
       "{\"t\":\"a\\\"b\",\"l\":[1,2]}"},
  };
  for (const Case& c : cases) {
    std::string out;
    JsonWriter writer(&out);
    c.write(writer);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(JsonString, EscapesQuotesBackslashesAndEveryControlCharacter) {
  EXPECT_EQ(JsonString("\"\\/\n\r\t\x01\x1b\x7f 青"), "\"\\\"\\\\/\\n\\r\\t\\u0001\\u001b\x7f 青\"");
}

TEST(CsvWriter, QuotesWhatNeedsQuotingAndEscapesControlCharacters) {
  std::string out;
  CsvWriter csv(&out);
  for (const char* field : {"plain", "", "a,b", "say \"hi\"", "line\r\nbreak", "esc\x1b[2J\x07", "tab\there"})
    csv.Field(field);
  csv.EndRow();
  csv.Field("");
  csv.Field("");
  csv.EndRow();
  EXPECT_EQ(out,
            "plain,,\"a,b\",\"say \"\"hi\"\"\",line\\x0d\\x0abreak,esc\\x1b[2J\\x07,tab\there\r\n"
            ",\r\n");
}

}  // namespace
}  // namespace qinglan
