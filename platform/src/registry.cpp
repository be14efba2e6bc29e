// The in-process registry: a tree of keys under HKEY_CLASSES_ROOT, shared by every module of
// the process, with one lock over all of it. A handle refers to its key weakly, so a handle
// whose key was deleted (or emptied away by ResetRegistry) finds it gone.
#include <windows.h>

#include "standin/faults.h"
#include "standin/registry_state.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Key and value names compare as the platform's do: without regard to (ASCII) case.
struct NoCaseLess {
    // Two names count as equal when neither sorts before the other, so "CLSID" and "clsid" reach
    // one entry, which keeps the spelling it was first inserted with.
    bool operator()(const std::string &a, const std::string &b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The casts matter: std::tolower is undefined for a negative char, which a byte above
            // 0x7F may be.
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

struct Value {
    DWORD type;
    std::vector<BYTE> data;
};

// A parent owns its subkeys through shared_ptr, so dropping a key from its parent's map frees it
// and everything below it.
struct Key {
    std::map<std::string, std::shared_ptr<Key>, NoCaseLess> subkeys;
    std::map<std::string, Value, NoCaseLess> values;
};

struct OpenKey {
    std::weak_ptr<Key> key;
    REGSAM access;
};

std::mutex registryLock;
std::shared_ptr<Key> root = std::make_shared<Key>();
// The handle value is the address of the OpenKey it maps to. An entry stays until RegCloseKey
// erases it, even when its key has gone.
std::map<HKEY, std::unique_ptr<OpenKey>> openKeys;

// The key of an open handle, when the handle was opened with the access needed.
LONG Resolve(HKEY handle, REGSAM needed, std::shared_ptr<Key> *key)
{
    // The predefined root has no OpenKey entry and passes every access check.
    REGSAM access = KEY_ALL_ACCESS;
    if (handle == HKEY_CLASSES_ROOT) {
        *key = root;
    } else {
        auto found = openKeys.find(handle);
        if (found == openKeys.end())
            return ERROR_INVALID_HANDLE;
        *key = found->second->key.lock();
        access = found->second->access;
        if (!*key)
            return ERROR_KEY_DELETED;
    }
    // All the needed bits must be present. A needed of 0 therefore passes for any handle and only
    // checks that the handle and its key still exist.
    return (access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The names of a backslash-separated path, empty ones left out.
std::vector<std::string> Split(LPCSTR path)
{
    std::vector<std::string> names;
    std::string name;
    for (const char *c = path ? path : ""; ; ++c) {
        if (*c == '\\' || *c == '\0') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
            if (*c == '\0')
                return names;
        } else {
            name += *c;
        }
    }
}

// Walks down one name at a time and creates nothing. An empty list returns the starting key
// itself, a missing name returns null.
std::shared_ptr<Key> Find(std::shared_ptr<Key> key, const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        auto found = key->subkeys.find(name);
        if (found == key->subkeys.end())
            return nullptr;
        key = found->second;
    }
    return key;
}

HKEY NewHandle(const std::shared_ptr<Key> &key, REGSAM access)
{
    // The map takes over the pointer, not the object, so the address used as the handle stays
    // valid after the move.
    auto open = std::make_unique<OpenKey>(OpenKey{key, access});
    HKEY handle = reinterpret_cast<HKEY>(open.get());
    openKeys.emplace(handle, std::move(open));
    return handle;
}

// A null name means the key's default value, which is stored under the empty name.
const char *NameOrDefault(LPCSTR valueName) { return valueName ? valueName : ""; }

}  // namespace

LSTATUS RegCreateKeyA(HKEY handle, LPCSTR subKey, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    // Resolve, Find and NewHandle use the shared state without locking, so the lock must be held
    // before they run. It is not recursive, so they must not take it themselves.
    std::lock_guard<std::mutex> hold(registryLock);
    // A nonzero error ends the call here, before the tree or the handle table is touched.
    if (LONG failure = standin::CountCall(standin::Call::RegCreateKey).error)
        return failure;
    std::shared_ptr<Key> key;
    if (LONG error = Resolve(handle, 0, &key))
        return error;
    std::vector<std::string> names = Split(subKey);
    // The right to create subkeys is asked for only when part of the path is missing; an existing
    // key opens through any live handle.
    if (!Find(key, names)) {
        if (LONG error = Resolve(handle, KEY_CREATE_SUB_KEY, &key))
            return error;
    }
    for (const std::string &name : names) {
        // operator[] inserts a null pointer for a missing name, which the next step fills in, so
        // missing intermediate keys are created along the way.
        std::shared_ptr<Key> &child = key->subkeys[name];
        if (!child)
            child = std::make_shared<Key>();
        key = child;
    }
    *result = NewHandle(key, KEY_ALL_ACCESS);
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY handle, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(registryLock);
    if (LONG failure = standin::CountCall(standin::Call::RegOpenKey).error)
        return failure;
    std::shared_ptr<Key> key;
    if (LONG error = Resolve(handle, 0, &key))
        return error;
    // An empty path finds the handle's own key, so this can also reopen a key with other access
    // rights.
    key = Find(key, Split(subKey));
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(key, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY handle, LPCSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    if (!data && size != 0)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(registryLock);
    if (LONG failure = standin::CountCall(standin::Call::RegSetValue).error)
        return failure;
    std::shared_ptr<Key> key;
    if (LONG error = Resolve(handle, KEY_SET_VALUE, &key))
        return error;
    // An existing value is replaced whole, type and data. Null data with size 0 stores an empty
    // value.
    key->values[NameOrDefault(valueName)] = Value{type, std::vector<BYTE>(data, data + size)};
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY handle, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(registryLock);
    if (LONG failure = standin::CountCall(standin::Call::RegQueryValue).error)
        return failure;
    std::shared_ptr<Key> key;
    if (LONG error = Resolve(handle, KEY_QUERY_VALUE, &key))
        return error;
    auto found = key->values.find(NameOrDefault(valueName));
    if (found == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    const Value &value = found->second;
    if (type)
        *type = value.type;
    if (!size)
        return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(value.data.size());
    // The caller's room must be read before the size is overwritten. With 10 bytes stored and room
    // for 4, the caller gets size 10, ERROR_MORE_DATA and an untouched buffer.
    const DWORD room = *size;
    *size = needed;
    // Without a buffer the call just reports the size, so a caller can allocate and ask again.
    if (!data)
        return ERROR_SUCCESS;
    if (room < needed)
        return ERROR_MORE_DATA;
    std::copy(value.data.begin(), value.data.end(), data);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyA(HKEY handle, DWORD index, LPSTR name, DWORD nameSize)
{
    if (!name)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(registryLock);
    if (LONG failure = standin::CountCall(standin::Call::RegEnumKey).error)
        return failure;
    std::shared_ptr<Key> key;
    if (LONG error = Resolve(handle, KEY_ENUMERATE_SUB_KEYS, &key))
        return error;
    if (index >= key->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    // Indexes follow the map's name order, not the order of creation. Deleting a key moves the
    // later ones down by one, so a caller that deletes while counting upwards skips keys.
    const std::string &found = std::next(key->subkeys.begin(), index)->first;
    // The terminator needs room too: a name of 5 characters takes a nameSize of 6.
    if (found.size() + 1 > nameSize)
        return ERROR_MORE_DATA;
    std::copy(found.c_str(), found.c_str() + found.size() + 1, name);
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyA(HKEY handle, LPCSTR subKey)
{
    std::vector<std::string> names = Split(subKey);
    // An empty path would name the handle's own key, which cannot be deleted this way.
    if (names.empty())
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> hold(registryLock);
    if (LONG failure = standin::CountCall(standin::Call::RegDeleteKey).error)
        return failure;
    std::shared_ptr<Key> key;
    if (LONG error = Resolve(handle, 0, &key))
        return error;
    // The last name is the key to delete; the names before it lead to its parent, which is the
    // handle's own key when there is just one name.
    const std::string leaf = names.back();
    names.pop_back();
    std::shared_ptr<Key> parent = Find(key, names);
    if (!parent)
        return ERROR_FILE_NOT_FOUND;
    auto found = parent->subkeys.find(leaf);
    if (found == parent->subkeys.end())
        return ERROR_FILE_NOT_FOUND;
    // Deletion is not recursive: a caller has to remove the subkeys first. Values do not prevent
    // it and go with the key.
    if (!found->second->subkeys.empty())
        return ERROR_ACCESS_DENIED;
    // This drops the tree's reference, so weak references in open handles expire and Resolve
    // answers ERROR_KEY_DELETED for them.
    parent->subkeys.erase(found);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY handle)
{
    std::lock_guard<std::mutex> hold(registryLock);
    if (handle == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    // A handle whose key was deleted still closes successfully; closing the same handle twice
    // gives ERROR_INVALID_HANDLE.
    return openKeys.erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace standin {

void ResetRegistry()
{
    std::lock_guard<std::mutex> hold(registryLock);
    // The handle table is left alone, so old handles still have to be closed.
    root = std::make_shared<Key>();
}

}  // namespace standin
