// Test control of the in-process registry: empty it, and make a chosen registry call fail, so
// that a test can walk a failure through every registry call of an operation in turn. Not
// part of the platform; tests that use it are native only.
#pragma once

#include "types.h"

namespace standin {

// RegCreateKeyA counts as CreateKey, RegOpenKeyExA as OpenKey, and so on. RegCloseKey never
// fails.
enum class RegistryCall { CreateKey, OpenKey, SetValue, QueryValue, EnumKey, DeleteKey };

// Makes the nth call of `call` (1-based, counted from the last ClearRegistryFaults) fail with
// `error` and do nothing else. Several planned failures may be pending at once.
void FailNthRegistryCall(RegistryCall call, int nth, LONG error);
// Removes every planned failure and restarts the call counts.
void ClearRegistryFaults();
// Calls of `call` since the last ClearRegistryFaults.
int RegistryCallCount(RegistryCall call);

// Empties HKEY_CLASSES_ROOT; keys still open then answer ERROR_KEY_DELETED.
void ResetRegistry();

}  // namespace standin
