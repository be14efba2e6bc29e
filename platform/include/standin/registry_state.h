// Test control of the in-process registry (native target only): empty it between tests. Not
// part of the platform. Its calls are made to fail through the fault planner (faults.h).
#pragma once

namespace standin {

// Empties HKEY_CLASSES_ROOT; keys still open then answer ERROR_KEY_DELETED.
void ResetRegistry();

}  // namespace standin
