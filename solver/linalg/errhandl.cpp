// The layer's one process-wide pending error: code, procedure and object names, and their texts.
#include "errhandl.h"

#include "la_alloc.h"

namespace {

// Static, so ReleaseNames recognises it by pointer and never passes it to LAFree.
const char* const ProcedureUnknown = "(procedure unknown)";

// Index = code; the descriptions printed by WriteLAErrDescr.
const char* const Descriptions[] = {
    nullptr,
    "Not enough memory is available.",
    "L-value parameter is expected.",
    "Objects have incompatible dimensions.",
    "Indices are out of range.",
    "Some elements are stored in lower triangular part of a symmetric matrix.",
    "Matrices can not be combined.",
    "Inverse multiplication can not be carried out.",
    "Matrix elements are not sorted.",
    "Zero elements in matrix diagonal are not allowed.",
    "Factorization produces zero pivot elements.",
    "Matrix has structure which is not allowed for ILU factorization.",
    "Iterative solver fails.",
    "Termination by an user break.",
};

// Index = code; the texts of the host exceptions.
const char* const ExceptionTexts[] = {
    nullptr,
    "Not enough memory is available",
    "L-value parameter is expected",
    "Objects have incompatible dimensions",
    "Indices are out of range",
    "Some elements are stored in lower triangular part of a symmetric matrix",
    "Matrices cannot be combined",
    "Inverse multiplication cannot be carried out",
    "Matrix elements are not sorted",
    "Zero elements in matrix diagonal are not allowed",
    "Factorization produces zero pivot elements",
    "Matrix has structure which is not allowed for ILU factorization",
    "Iterative solver fails",
};

// Descriptions holds 14 entries (0..13) and ExceptionTexts 13 (0..12), so code 13 has a
// description but no exception text of its own.
constexpr int DescribedCodes = sizeof(Descriptions) / sizeof(Descriptions[0]);
constexpr int ExceptionCodes = sizeof(ExceptionTexts) / sizeof(ExceptionTexts[0]);

struct PendingError {
  int id = LANoError;
  // Heap copy, the static ProcedureUnknown, or absent.
  const char* procName = nullptr;
  // Each slot keeps the position of its argument, so a skipped name leaves its own slot null.
  char* objectNames[3] = {nullptr, nullptr, nullptr};
};

PendingError pending;

// After this, WriteLAErrDescr prints no heading, since procName is null.
void ReleaseNames() {
  if (pending.procName != ProcedureUnknown) LAFree(const_cast<char*>(pending.procName));
  pending.procName = nullptr;
  for (char*& name : pending.objectNames) {
    LAFree(name);
    name = nullptr;
  }
}

}  // namespace

void LAError(int code, const char* procName, const char* object1Name, const char* object2Name,
             const char* object3Name) {
  // The copies are made before the old names go: a caller may pass a name read from them.
  const char* newProc = nullptr;
  char* newObjects[3] = {nullptr, nullptr, nullptr};
  // Without a procedure name nothing is kept, not even the object names, so the description has no
  // heading.
  if (procName != nullptr) {
    char* copy = LACopyText(procName);
    newProc = copy != nullptr ? copy : ProcedureUnknown;
    // When the procedure's copy fails, the object names are dropped too, giving the heading "in
    // (procedure unknown):".
    if (copy != nullptr) {
      const char* given[3] = {object1Name, object2Name, object3Name};
      for (int k = 0; k < 3; ++k) {
        if (given[k] != nullptr && given[k][0] != '\0') newObjects[k] = LACopyText(given[k]);
      }
    }
  }
  ReleaseNames();
  pending.id = code;
  pending.procName = newProc;
  for (int k = 0; k < 3; ++k) pending.objectNames[k] = newObjects[k];
}

int LAResult(void) { return pending.id; }

// WriteLAErrDescr stops at code 0, so the kept names are not printed; the next LAError or LABreak
// frees them.
void ClearLAResult(void) { pending.id = LANoError; }

void LABreak(void) {
  // The names go first, so the description of a break is a bare newline followed by its text.
  ReleaseNames();
  pending.id = LAUserBreak;
}

void WriteLAErrDescr(FILE* stream) {
  if (pending.id == LANoError) return;
  // Example: procedure Asgn_VV with objects p, null, r prints "in Asgn_VV for p, r:"; " for "
  // precedes the first present name and ", " each later one.
  if (pending.procName != nullptr) {
    std::fprintf(stream, "in %s", pending.procName);
    const char* separator = " for ";
    for (const char* name : pending.objectNames) {
      if (name == nullptr) continue;
      std::fprintf(stream, "%s%s", separator, name);
      separator = ", ";
    }
    std::fputs(":", stream);
  }
  std::fputs("\n", stream);
  const char* description = LAErrorDescription(pending.id);
  // Codes outside 1..13, such as 14, leave only the heading line.
  if (description != nullptr) std::fprintf(stream, "%s\n", description);
}

const char* LAErrorDescription(int code) {
  return code > 0 && code < DescribedCodes ? Descriptions[code] : nullptr;
}

const char* LAExceptionText(int code) {
  // Code 13 equals ExceptionCodes, so it reads as unknown, like 0 or 14.
  return code > 0 && code < ExceptionCodes ? ExceptionTexts[code] : "Unknown linear algebra error";
}
