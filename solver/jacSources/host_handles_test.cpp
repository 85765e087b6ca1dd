// The Jacobian and source vector held by handle: index errors with their text and nothing changed,
// the value setter's own errors, entries and elements read back, refused handles, allocation
// failures, and the debugging dumps.
#include "host_handles.h"

#include <cstdio>
#include <functional>

#include "debug_print.h"
#include "jacsources_test_support.h"

namespace jacsources_test {
namespace {

using namespace quav_bridge;

// The exact texts hostText gives for the linear-algebra layer's range and memory errors, so each
// failure is compared with what the host would show.
const char* const OutOfRange = "Indices are out of range";
const char* const OutOfMemory = "Not enough memory is available";

using HostHandles = BridgeTest;

// Every index outside its range fails with OutOfRange and leaves J and s as they were built; each
// case is checked alone, and the values are then read back from the whole matrix and vector.
TEST_F(HostHandles, IndexErrorsThrowTheLayersTextAndChangeNothing) {
  // J = [[-1, 0, 0], [1, -2, 0], [0, 0, 0]] by columns; column 2 is empty. s = (1, 2, 3).
  int64_t m = matrix({{{0, -1.0}, {1, 1.0}}, {{1, -2.0}}, {}});
  int64_t v = vector({1.0, 2.0, 3.0});
  const double dense[3][3] = {{-1, 0, 0}, {1, -2, 0}, {0, 0, 0}};

  struct Case {
    const char* what;
    std::function<BridgeStatus()> call;
  };
  // Turns a getter's result into its status, so that getters and setters fit one case list, and
  // checks the value that comes with the error.
  auto value = [](const BridgeResult<double>& r) {
    EXPECT_EQ(r.value, 0.0);  // a getter gives 0.0 with its error
    return r.status;
  };
  // Columns and source indices are bounded by dim 3, entries by the column's current length:
  // column 0 holds 2 entries, so entry 2 fails, and column 2 holds none, so even entry 0 fails. A
  // row that no entry lists is not an index error for setMatrixValue and is tested apart.
  const Case cases[] = {
      {"setColumnLength column -1", [&] { return setColumnLength(m, -1, 1); }},
      {"setColumnLength column dim", [&] { return setColumnLength(m, 3, 1); }},
      {"setColumnLength length -1", [&] { return setColumnLength(m, 0, -1); }},
      {"setEntryRow column -1", [&] { return setEntryRow(m, -1, 0, 0); }},
      {"setEntryRow column dim", [&] { return setEntryRow(m, 3, 0, 0); }},
      {"setEntryRow entry -1", [&] { return setEntryRow(m, 0, -1, 0); }},
      {"setEntryRow entry = length", [&] { return setEntryRow(m, 0, 2, 0); }},
      {"setEntryRow entry of an empty column", [&] { return setEntryRow(m, 2, 0, 0); }},
      {"setEntryRow row -1", [&] { return setEntryRow(m, 0, 0, -1); }},
      {"setEntryRow row dim", [&] { return setEntryRow(m, 0, 0, 3); }},
      {"setMatrixValue column -1", [&] { return setMatrixValue(m, -1, 0, 9.0); }},
      {"setMatrixValue column dim", [&] { return setMatrixValue(m, 3, 0, 9.0); }},
      {"getEntryValue column dim", [&] { return value(getEntryValue(m, 3, 0)); }},
      {"getEntryValue entry = length", [&] { return value(getEntryValue(m, 0, 2)); }},
      {"getEntryValue entry -1", [&] { return value(getEntryValue(m, 0, -1)); }},
      {"getElement column -1", [&] { return value(getElement(m, -1, 0)); }},
      {"getElement row dim", [&] { return value(getElement(m, 0, 3)); }},
      {"setSourceValue index -1", [&] { return setSourceValue(v, -1, 9.0); }},
      {"setSourceValue index dim", [&] { return setSourceValue(v, 3, 9.0); }},
      {"getSourceValue index -1", [&] { return value(getSourceValue(v, -1)); }},
      {"getSourceValue index dim", [&] { return value(getSourceValue(v, 3)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // hostText reads the pending layer error and clears it, so the check after it must find no
    // error left for the next case.
    expectFailure(c.call(), OutOfRange);
    EXPECT_EQ(LAResult(), 0);  // taken over and cleared: the next call starts clean
  }
  // After all the failed calls, each of the 9 elements must still equal dense[row][column],
  // unstored ones included.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) EXPECT_EQ(ok(getElement(m, column, row)), dense[row][column]);
  }
  EXPECT_EQ(ok(getEntryValue(m, 0, 0)), -1.0);
  EXPECT_EQ(ok(getEntryValue(m, 0, 1)), 1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ok(getSourceValue(v, i)), i + 1.0);
}

// setMatrixValue reports its column and row 1-based: column 2 and row 4 are named column 3 and row
// 5.
TEST_F(HostHandles, SetMatrixValueNamesTheEmptyColumnOrTheMissingRowOneBased) {
  // 5 compartments; column 2 empty at first.
  int64_t m = matrix({{}, {}, {}, {}, {}});
  // Column 2 has no entries yet, so the empty-column text applies and not the row-not-found text.
  expectFailure(setMatrixValue(m, 2, 4, 7.0), "In empty column 3 tried to set value in row 5");

  expectOk(setColumnLength(m, 2, 2));
  expectOk(setEntryRow(m, 2, 0, 0));
  expectOk(setEntryRow(m, 2, 1, 1));
  // Only entry 1 lists row 1, so it gets 3.0 and entry 0, listing row 0, keeps the 0.0 its row
  // gave it.
  expectOk(setMatrixValue(m, 2, 1, 3.0));
  // Column 2 now lists rows 0 and 1 only, so row 4 (named 5) is not found and nothing changes.
  expectFailure(setMatrixValue(m, 2, 4, 7.0), "Could not find row 5 in column 3");
  EXPECT_EQ(ok(getEntryValue(m, 2, 0)), 0.0);
  EXPECT_EQ(ok(getEntryValue(m, 2, 1)), 3.0);

  // An entry whose row was never set is no row of the matrix: row -1 does not find it.
  expectOk(setColumnLength(m, 1, 2));
  // Entry 1 of column 1 is left without a row, so only entry 0 (row 1) can be found by row.
  expectOk(setEntryRow(m, 1, 0, 1));
  // Row -1 is named row 0 after the 1-based conversion and does not match the entry that has no
  // row, which keeps 0.0.
  expectFailure(setMatrixValue(m, 1, -1, 9.0), "Could not find row 0 in column 2");
  expectFailure(setMatrixValue(m, 1, 5, 9.0), "Could not find row 6 in column 2");
  EXPECT_EQ(ok(getEntryValue(m, 1, 1)), 0.0);
}

TEST_F(HostHandles, EntriesAndElementsReadBackAsTheHostSetThem) {
  int64_t m = matrix({{{0, -4.0}, {2, 1.5}}, {}, {{2, -1.0}}});
  EXPECT_EQ(ok(getElement(m, 0, 2)), 1.5);  // column 0, row 2
  EXPECT_EQ(ok(getElement(m, 2, 0)), 0.0);  // not stored: 0.0 and no error
  EXPECT_EQ(ok(getEntryValue(m, 0, 1)), 1.5);

  // A new row for an entry resets its value.
  expectOk(setEntryRow(m, 0, 1, 1));
  EXPECT_EQ(ok(getEntryValue(m, 0, 1)), 0.0);
  EXPECT_EQ(ok(getElement(m, 0, 1)), 0.0);
  EXPECT_EQ(ok(getElement(m, 0, 2)), 0.0);

  // A column listing row 1 twice: the setter fills the first, the element reads the last.
  expectOk(setColumnLength(m, 1, 2));
  expectOk(setEntryRow(m, 1, 0, 1));
  expectOk(setEntryRow(m, 1, 1, 1));
  expectOk(setMatrixValue(m, 1, 1, 4.0));
  EXPECT_EQ(ok(getEntryValue(m, 1, 0)), 4.0);
  EXPECT_EQ(ok(getEntryValue(m, 1, 1)), 0.0);
  EXPECT_EQ(ok(getElement(m, 1, 1)), 0.0);

  // A new length discards the column's entries.
  expectOk(setColumnLength(m, 0, 1));
  EXPECT_EQ(ok(getElement(m, 0, 0)), 0.0);
  EXPECT_EQ(ok(getEntryValue(m, 0, 0)), 0.0);
  expectFailure(getEntryValue(m, 0, 1).status, OutOfRange);
}

// A matrix of dimension 0 still gets a nonzero handle, but every column index is out of range for
// it. A negative dimension fails with handle 0 and registers no handle.
TEST_F(HostHandles, CreationOfEmptyAndNegativeDimensions) {
  int64_t empty = ok(createMatrix(0));
  ownMatrix(empty);
  EXPECT_GT(empty, 0);
  expectFailure(setColumnLength(empty, 0, 1), OutOfRange);

  size_t live = liveHandleCount();
  BridgeResult<int64_t> negative = createMatrix(-1);
  expectFailure(negative.status, OutOfRange);
  EXPECT_EQ(negative.value, 0);
  negative = createVector(-1);
  expectFailure(negative.status, OutOfRange);
  EXPECT_EQ(negative.value, 0);
  EXPECT_EQ(liveHandleCount(), live);
}

// New components read 0.0, and zeroSources clears a set value.
TEST_F(HostHandles, SourceComponentsStartAtZeroAndAreZeroedOnRequest) {
  int64_t v = ok(createVector(3));
  ownVector(v);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ok(getSourceValue(v, i)), 0.0);
  expectOk(setSourceValue(v, 1, 2.5));
  EXPECT_EQ(ok(getSourceValue(v, 1)), 2.5);
  expectOk(zeroSources(v));
  EXPECT_EQ(ok(getSourceValue(v, 1)), 0.0);
}

// Each operation refuses handle 0, an unknown value, a released handle and a handle of the other
// kind, naming the kind, the handle and the operation, e.g. "Invalid matrix handle 0 in
// setColumnLength.".
TEST_F(HostHandles, RefusesZeroUnknownReleasedAndWrongKindHandles) {
  int64_t m = matrix({{{0, -1.0}}});
  int64_t v = vector({1.0});
  int64_t releasedMatrix = ok(createMatrix(1));
  int64_t releasedVector = ok(createVector(1));
  expectOk(releaseMatrix(releasedMatrix));
  expectOk(releaseVector(releasedVector));
  const int64_t unknown = 0x7fff0000deadbeefLL;

  using HandleCall = std::function<BridgeStatus(int64_t)>;
  const std::pair<const char*, HandleCall> matrixCalls[] = {
      {"setColumnLength", [](int64_t h) { return setColumnLength(h, 0, 1); }},
      {"setEntryRow", [](int64_t h) { return setEntryRow(h, 0, 0, 0); }},
      {"setMatrixValue", [](int64_t h) { return setMatrixValue(h, 0, 0, 1.0); }},
      {"getEntryValue", [](int64_t h) { return getEntryValue(h, 0, 0).status; }},
      {"getElement", [](int64_t h) { return getElement(h, 0, 0).status; }},
      {"releaseMatrix", [](int64_t h) { return releaseMatrix(h); }},
  };
  const std::pair<const char*, HandleCall> vectorCalls[] = {
      {"setSourceValue", [](int64_t h) { return setSourceValue(h, 0, 1.0); }},
      {"getSourceValue", [](int64_t h) { return getSourceValue(h, 0).status; }},
      {"zeroSources", [](int64_t h) { return zeroSources(h); }},
      {"releaseVector", [](int64_t h) { return releaseVector(h); }},
  };
  auto text = [](const char* kind, int64_t h, const char* op) {
    return std::string("Invalid ") + kind + " handle " + std::to_string(h) + " in " + op + ".";
  };
  // A vector handle given to a matrix call, and a matrix handle given to a vector call, counts as
  // invalid rather than being used.
  for (const auto& [op, call] : matrixCalls) {
    // Releasing 0 is the one use of 0 that is allowed.
    if (std::string(op) != "releaseMatrix") expectFailure(call(0), text("matrix", 0, op));
    for (int64_t h : {unknown, releasedMatrix, v}) expectFailure(call(h), text("matrix", h, op));
  }
  for (const auto& [op, call] : vectorCalls) {
    if (std::string(op) != "releaseVector") expectFailure(call(0), text("vector", 0, op));
    for (int64_t h : {unknown, releasedVector, m}) expectFailure(call(h), text("vector", h, op));
  }
  expectOk(releaseMatrix(0));
  expectOk(releaseVector(0));
  // The objects refused as the wrong kind are intact.
  EXPECT_EQ(ok(getElement(m, 0, 0)), -1.0);
  EXPECT_EQ(ok(getSourceValue(v, 0)), 1.0);
}

// Fails allocation request 0, then 1, 2 and so on, until creation succeeds. Each failed attempt
// must give handle 0, leave no handle live, and give the record's own text at request 0 and the
// generic memory text later on. At least 3 failures shows that the record, the name and the
// storage each come to be failed.
TEST_F(HostHandles, AllocationFailuresLeaveNoObjectBehind) {
  struct Case {
    const char* what;
    std::function<BridgeResult<int64_t>()> create;
    const char* recordText;
    bool matrix;
  };
  const Case cases[] = {
      {"matrix", [] { return createMatrix(4); }, "Could not allocate matrix", true},
      {"vector", [] { return createVector(4); }, "Could not allocate vector", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t live = liveHandleCount();
    // The record is the first request; the name and the storage follow.
    int failures = 0;
    for (long at = 0;; ++at) {
      LAFailAllocationAt(at);
      BridgeResult<int64_t> created = c.create();
      // Disarmed at once, so that the checks and the ownership that follow allocate normally.
      LAFailAllocationAt(-1);
      if (!created.status.failed()) {
        c.matrix ? ownMatrix(created.value) : ownVector(created.value);
        break;
      }
      ++failures;
      EXPECT_EQ(hostText(created.status), at == 0 ? c.recordText : OutOfMemory) << at;
      EXPECT_EQ(created.value, 0);
      EXPECT_EQ(liveHandleCount(), live);
      // Bounds the loop in case creation never succeeds.
      ASSERT_LT(at, 50);
    }
    EXPECT_GE(failures, 3);
  }

  int64_t m = matrix({{}, {}});
  LAFailAllocationAt(0);
  // The column's first allocation fails, and the next call shows the column was left with no
  // entries rather than with part of the 1000.
  expectFailure(setColumnLength(m, 1, 1000), OutOfMemory);
  LAFailAllocationAt(-1);
  expectFailure(setEntryRow(m, 1, 0, 0), OutOfRange);  // the column was left empty
}

TEST_F(HostHandles, DebugDumpsListTheElementsZeroBased) {
  int64_t m = matrix({{{0, -1.5}, {1, 0.5}}, {{1, -2.0}}});
  BridgeStatus status;
  // The dump functions take the QMatrix itself, so the handle is resolved here as every bridge
  // operation resolves it.
  QMatrix* q = liveMatrix(m, "dump", status);
  ASSERT_NE(q, nullptr);
  // Prints into a temporary file, rewinds it and reads it back character by character, so that the
  // text can be compared exactly.
  auto dump = [q](void (*print)(std::FILE*, QMatrix*)) {
    std::FILE* file = std::tmpfile();
    print(file, q);
    std::string text;
    std::rewind(file);
    for (int ch; (ch = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(file);
    return text;
  };
  // printArrayTo lists stored entries column by column as "r<row>, c<column> value", 0-based.
  // printFullArrayTo prints the dense rows, with zeros for unstored entries.
  EXPECT_EQ(dump(printArrayTo), "r0, c0 -1.500000\nr1, c0 0.500000\nr1, c1 -2.000000\n");
  EXPECT_EQ(dump(printFullArrayTo), " -1.500000 0.000000\n 0.500000 -2.000000\n");
}

}  // namespace
}  // namespace jacsources_test
