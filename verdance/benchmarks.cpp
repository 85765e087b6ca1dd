// The ecological benchmark the run is working on: its row of tblER_Benchmarks, its type code and
// the variable clause that picks the Cudral model variable it applies to.
#include "benchmarks.h"

#include <strings.h>

#include <iostream>

#include "field_readers.h"
#include "quoted_list.h"
#include "sql_template.h"
#include "trace.h"

namespace verdance {

// The constructor calls `Clear()`, so the global starts with zero and empty fields.
CBenchmarks g_benchmark;

namespace {

// These are the values `TypeCodeOf` returns and `BuildVariableClause` switches on. 0 is left for
// an unknown abbreviation, which falls to the default branch there.
constexpr int kDose = 1;
constexpr int kBodyBurden = 2;
constexpr int kAir = 3;
constexpr int kSediment = 4;
constexpr int kSoil = 5;
constexpr int kDissolvedWater = 6;
constexpr int kTotalWater = 7;

// `strcasecmp` compares whole strings without case, so "soil" matches "SOIL" but "SOILS" does not.
bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

int TypeCodeOf(const std::string& abbrevBM) {
  // Only a full-length match counts: "DOSE" gives 0, not `kDose`, and "" gives 0.
  static const std::pair<const char*, int> kCodes[] = {
      {"BB", kBodyBurden}, {"D", kDose},        {"AIR", kAir},           {"SOIL", kSoil},
      {"SED", kSediment},  {"TW", kTotalWater}, {"DW", kDissolvedWater},
  };
  for (const auto& [abbrev, code] : kCodes) {
    if (SameText(abbrevBM, abbrev)) return code;
  }
  return 0;
}

void CBenchmarks::Clear() {
  Benchmark = 0;
  for (double& p : Dist_Parameter) p = 0;
  BenchmarkID = 0;
  BenchmarkName.clear();
  Units.clear();
  AbbrevBM.clear();
  IsUserDefined = false;
  typeCode = 0;
}

// Fields are assigned in the order they are read. A failure part way leaves the earlier fields set
// and the later ones as they were.
bool CBenchmarks::Read(const std::string& statement, CDBObject& db) {
  if (!db.RunQuery(statement)) {
    std::cerr << "Error:  Query failed: '" << statement << "'" << std::endl;
    return false;
  }
  const auto& result = db.Result();
  Trace("CBenchmarks:  " + statement +
        "\n\tNumber of rows in benchmarks query: " + std::to_string(result.num_rows()));
  // Exactly one row is required: none means the benchmark is missing, and several would make the
  // row to read ambiguous.
  if (result.num_rows() != 1) {
    std::cerr << "CBenchmarks:  No rows or more than one row returned from benchmark value query. "
                 "\n"
              << statement << std::endl;
    return false;
  }
  const RowFields row(result, 0, statement);
  int userDefined = 0;
  if (!row.Text("BenchmarkName", BenchmarkName) || !row.Text("Units", Units)) return false;
  Trace("CBenchmarks::Units =  " + Units);
  if (!row.Text("AbbrevBM", AbbrevBM) || !row.Int("Receptor_ID", Receptor_ID) ||
      !row.Text("CAS", CAS)) {
    return false;
  }
  // Derived right after `AbbrevBM` is read. An unknown abbreviation leaves 0, which
  // `BuildVariableClause` later refuses.
  typeCode = TypeCodeOf(AbbrevBM);
  // The screening uses neither IsUserDefined nor the distribution parameters: a NULL there is a
  // value not given (false, 0), as screening tables leave them.
  if (!row.Int("IsUserDefined", userDefined, RowFields::kNullIsNotGiven) ||
      !row.Int("BenchmarkID", BenchmarkID) || !row.Single("Benchmark", Benchmark)) {
    return false;
  }
  IsUserDefined = userDefined != 0;
  Trace("CBenchmarks:  ID = " + std::to_string(BenchmarkID) + ", Value= " + StreamText(Benchmark));
  // The column names are built from `i + 1`: Dist_Parameter_1 through Dist_Parameter_5 fill
  // indices 0 through 4.
  for (int i = 0; i < 5; ++i) {
    if (!row.Real("Dist_Parameter_" + std::to_string(i + 1), Dist_Parameter[i],
                  RowFields::kNullIsNotGiven)) {
      return false;
    }
  }
  return true;
}

bool CBenchmarks::BuildVariableClause(std::string& clause, const std::string& PAC,
                                      const std::string& CompID, const std::string& unitColumn,
                                      const SqlQuoter& quote, bool backslashEscapes) const {
  // For example "TW7" for `AbbrevBM` "TW" and ID 7. It appears only in messages.
  const std::string name = AbbrevBM + std::to_string(BenchmarkID);
  // The units are quoted literals prepared outside the program; they are decoded and quoted
  // again, so that no other text can reach the statement as SQL.
  const auto units = ParseQuotedList(Units, backslashEscapes);
  std::string one;   // the locate forms take one text
  std::string list;  // the IN forms a list
  // Items are joined with ", ": the units 'mg/kg', "mg/kg dw" become 'mg/kg', 'mg/kg dw' as
  // written by `quote`.
  if (units) {
    for (const auto& u : *units) {
      if (!list.empty()) list += ", ";
      quote(list, u);
    }
    // `one` is set only for a single item, so a two-item list leaves it empty and `needOne`
    // refuses it.
    if (units->size() == 1) one = list;
  }
  const auto needOne = [&] {
    if (!one.empty()) return true;
    std::cerr << "Error: Units " << Units << " of benchmark " << name << " is not one quoted text."
              << std::endl;
    return false;
  };
  const auto needList = [&] {
    if (units) return true;
    std::cerr << "Error: Units " << Units << " of benchmark " << name
              << " is not a list of quoted texts." << std::endl;
    return false;
  };
  const auto needCompartment = [&] {
    // `CompID` goes into the clause unquoted, so it is accepted only when it parses as an integer.
    if (quav::parse_integer(CompID)) return true;
    std::cerr << "Error: CompID " << CompID << " is not an integer." << std::endl;
    return false;
  };

  switch (typeCode) {
    case kDose:
    case kBodyBurden:
      if (!needOne() || !needCompartment()) return false;
      // The "%" argument fills 'dose%s' to give `like 'dose%'`. With `CompID` 12 and units
      // 'mg/kg-d' the result is `v.CompID=12 and locate('mg/kg-d',v.Units)=1`.
      clause = FillTemplate(typeCode == kDose
                                ? " v.%s like 'dose%s' and v.%s=%s and locate(%s,v.%s)=1 "
                                : " v.%s like 'body_burden%s' and v.%s=%s and locate(%s,v.%s)=1 ",
                            {"Lookupname", "%", "CompID", CompID, one, unitColumn});
      return true;
    case kAir:
    case kDissolvedWater:
    case kTotalWater: {
      if (!needOne()) return false;
      const char* variable = typeCode == kAir              ? "mapped_air"
                             : typeCode == kDissolvedWater ? "diss_surf_water"
                                                           : "tot_surf_water";
      clause = FillTemplate(" v.%s='%s' and locate(%s,v.%s)=1 ",
                            {"Lookupname", variable, one, unitColumn});
      return true;
    }
    case kSediment:
      if (!needList()) return false;
      clause =
          FillTemplate(" v.%s='sediment' and v.%s IN (%s)=1 ", {"Lookupname", unitColumn, list});
      return true;
    case kSoil: {
      // PAC is matched without case, so "root zone" selects root_soil. An empty PAC or any other
      // value gives `nullptr`.
      const char* layer = SameText(PAC, "Surface Soil") ? "surfsoil"
                          : SameText(PAC, "Root Zone")  ? "root_soil"
                                                        : nullptr;
      if (layer == nullptr) {
        // Without a layer the clause would be the previous benchmark's, and the hazard
        // quotients those of another variable.
        std::cerr << "Error: PAC " << PAC << " of soil benchmark " << name
                  << " is neither Surface Soil nor Root Zone." << std::endl;
        return false;
      }
      // The layer is checked before the units, so a soil benchmark with both a bad PAC and bad
      // units reports the PAC.
      if (!needList()) return false;
      clause =
          FillTemplate(" v.%s = '%s' and v.%s IN (%s)=1 ", {"Lookupname", layer, unitColumn, list});
      return true;
    }
    // Reached for `typeCode` 0 and any value outside 1 to 7.
    default:
      std::cerr << "Error: no benchmark type selected." << std::endl;
      return false;
  }
}

}  // namespace verdance
