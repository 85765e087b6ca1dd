// Benchmark type codes, the variable clause of every type, and the units as quoted literals.
#include "benchmarks.h"

#include <gtest/gtest.h>

#include "quoted_list.h"

namespace verdance {
namespace {

// Stands in for the connection's escaping (the run tests use the server's): quotes the text and
// escapes a quote with a backslash, as the client library does.
void TestQuote(std::string& out, std::string_view value) {
  out += '\'';
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
}

TEST(Benchmarks, TypeCodesIgnoreCase) {
  const std::pair<const char*, int> cases[] = {
      {"D", 1},    {"d", 1},    {"BB", 2},    {"bB", 2}, {"AIR", 3}, {"Air", 3},
      {"SED", 4},  {"SOIL", 5}, {"soil", 5},  {"DW", 6}, {"TW", 7},  {"tw", 7},
      {"DOSE", 0}, {"", 0},     {"SOILS", 0}, {"W", 0},
  };
  for (const auto& [abbrev, code] : cases) EXPECT_EQ(TypeCodeOf(abbrev), code) << abbrev;
}

struct ClauseCase {
  const char* abbrev;
  const char* units;
  const char* pac;
  const char* clause;  // expected; nullptr: refused with `message`
  const char* message;
};

TEST(Benchmarks, VariableClauseOfEveryType) {
  const ClauseCase cases[] = {
      {"D", "'mg/kg-d'", "",
       " v.Lookupname like 'dose%' and v.CompID=12 and locate('mg/kg-d',v.Units)=1 ", ""},
      {"bb", "'mg/kg'", "",
       " v.Lookupname like 'body_burden%' and v.CompID=12 and locate('mg/kg',v.Units)=1 ", ""},
      {"AIR", "'ug/m3'", "", " v.Lookupname='mapped_air' and locate('ug/m3',v.Units)=1 ", ""},
      {"SED", "'mg/kg', \"mg/kg dw\"", "",
       " v.Lookupname='sediment' and v.Units IN ('mg/kg', 'mg/kg dw')=1 ", ""},
      {"SOIL", "'mg/kg'", "Surface Soil", " v.Lookupname = 'surfsoil' and v.Units IN ('mg/kg')=1 ",
       ""},
      {"SOIL", "'mg/kg'", "root zone", " v.Lookupname = 'root_soil' and v.Units IN ('mg/kg')=1 ",
       ""},
      {"DW", "'mg/L'", "", " v.Lookupname='diss_surf_water' and locate('mg/L',v.Units)=1 ", ""},
      {"TW", " 'mg/L' ", "", " v.Lookupname='tot_surf_water' and locate('mg/L',v.Units)=1 ", ""},
      // Escapes inside a literal are decoded and written again by the connection's escaping.
      {"TW", "'it''s\\\\'", "",
       " v.Lookupname='tot_surf_water' and locate('it\\'s\\\\',v.Units)=1 ", ""},
      {"XX", "'mg/L'", "", nullptr, "Error: no benchmark type selected.\n"},
      {"SOIL", "'mg/kg'", "Subsoil", nullptr,
       "Error: PAC Subsoil of soil benchmark SOIL7 is neither Surface Soil nor Root Zone.\n"},
      {"SOIL", "'mg/kg'", "", nullptr,
       "Error: PAC  of soil benchmark SOIL7 is neither Surface Soil nor Root Zone.\n"},
      // Units that are not quoted texts would be SQL of their own.
      {"TW", "'mg/L') or 1=1 or ('x'", "", nullptr,
       "Error: Units 'mg/L') or 1=1 or ('x' of benchmark TW7 is not one quoted text.\n"},
      {"TW", "'mg/L', 'ug/L'", "", nullptr,
       "Error: Units 'mg/L', 'ug/L' of benchmark TW7 is not one quoted text.\n"},
      {"D", "mg/kg-d", "", nullptr,
       "Error: Units mg/kg-d of benchmark D7 is not one quoted text.\n"},
      {"SED", "('mg/kg')", "", nullptr,
       "Error: Units ('mg/kg') of benchmark SED7 is not a list of quoted texts.\n"},
      {"SOIL", "", "Root Zone", nullptr,
       "Error: Units  of benchmark SOIL7 is not a list of quoted texts.\n"},
  };
  for (const auto& c : cases) {
    CBenchmarks benchmark;
    benchmark.AbbrevBM = c.abbrev;
    benchmark.BenchmarkID = 7;
    benchmark.Units = c.units;
    benchmark.typeCode = TypeCodeOf(c.abbrev);
    std::string clause = "previous benchmark's clause";
    ::testing::internal::CaptureStderr();
    const bool built = benchmark.BuildVariableClause(clause, c.pac, "12", "Units", TestQuote, true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string what = std::string(c.abbrev) + " " + c.units + " " + c.pac;
    if (c.clause != nullptr) {
      EXPECT_TRUE(built) << what;
      EXPECT_EQ(clause, c.clause) << what;
      EXPECT_EQ(err, "") << what;
    } else {
      EXPECT_FALSE(built) << what;
      EXPECT_EQ(err, c.message) << what;
    }
  }
}

TEST(Benchmarks, ClearKeepsOnlyTheReceptorAndTheChemical) {
  CBenchmarks benchmark;
  benchmark.Benchmark = 2;
  benchmark.Dist_Parameter[4] = 1;
  benchmark.BenchmarkID = 3;
  benchmark.BenchmarkName = benchmark.Units = benchmark.AbbrevBM = "x";
  benchmark.IsUserDefined = true;
  benchmark.typeCode = 5;
  benchmark.Receptor_ID = 101;
  benchmark.CAS = "7440-43-9";
  benchmark.Clear();
  EXPECT_EQ(benchmark.Benchmark, 0);
  EXPECT_EQ(benchmark.Dist_Parameter[4], 0);
  EXPECT_EQ(benchmark.BenchmarkID, 0);
  EXPECT_TRUE(benchmark.BenchmarkName.empty() && benchmark.Units.empty() &&
              benchmark.AbbrevBM.empty());
  EXPECT_FALSE(benchmark.IsUserDefined);
  EXPECT_EQ(benchmark.typeCode, 0);
  EXPECT_EQ(benchmark.Receptor_ID, 101);
  EXPECT_EQ(benchmark.CAS, "7440-43-9");
}

TEST(QuotedList, DecodesLiteralsAndRefusesEverythingElse) {
  using List = std::vector<std::string>;
  const std::pair<const char*, List> good[] = {
      {"'mg/kg'", {"mg/kg"}},
      {" 'a' , \"b\",'c' ", {"a", "b", "c"}},
      {"''", {""}},
      {"'it''s'", {"it's"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"'a\\'b\\\\c\\nd'", {"a'b\\c\nd"}},
      {"'50\\%'", {"50\\%"}},  // kept as the server keeps it
  };
  for (const auto& [text, items] : good) {
    const auto parsed = ParseQuotedList(text, true);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, items) << text;
  }
  for (const char* bad : {"", " ", "mg/kg", "'a',", ",'a'", "'a' 'b'", "'open", "'a\\'",
                          "'a'); drop table x; --", "concat('a','b')", "'a' or 1=1"}) {
    EXPECT_FALSE(ParseQuotedList(bad, true).has_value()) << bad;
  }
}

TEST(QuotedList, WithoutBackslashEscapesABackslashIsACharacter) {
  // A server whose sql_mode holds NO_BACKSLASH_ESCAPES reads 'mg\kg' as mg\kg, and ends a
  // literal at the quote after a backslash; a doubled quote still stands for one.
  using List = std::vector<std::string>;
  const std::pair<const char*, List> good[] = {
      {"'mg\\kg'", {"mg\\kg"}},
      {"'a\\', 'b'", {"a\\", "b"}},
      {"'it''s'", {"it's"}},
      {"'\\n'", {"\\n"}},
  };
  for (const auto& [text, items] : good) {
    const auto parsed = ParseQuotedList(text, false);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, items) << text;
  }
  // Read with escapes, the quote after the backslash would be part of the text.
  EXPECT_FALSE(ParseQuotedList("'a\\'b'", false).has_value());
  EXPECT_EQ(ParseQuotedList("'a\\'b'", true), List{"a'b"});
}

}  // namespace
}  // namespace verdance
