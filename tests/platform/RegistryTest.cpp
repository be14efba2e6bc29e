// The registry calls that registration and COM make, as the platform answers them: keys on a
// path, names without regard to case, values with their types and sizes, subkeys in order, a
// key with subkeys that cannot be deleted, and a handle whose key went. Under a key of the
// test's own below HKEY_CLASSES_ROOT, removed afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "owners/RegistryKey.h"

namespace {

// Checks registry calls against real keys, through a fixture that gives each test a fresh root
// key. Keys are reached both by paths from HKEY_CLASSES_ROOT and relative to the handle in root,
// so the two ways must agree on the same tree. Removal runs before and after each test, and it
// knows the keys only by a fixed list of names. The fixture's root handle is still open during the
// removal in TearDown, since googletest destroys the fixture's members only afterwards.
const char testRoot[] = "ZelvoRegistryTest";

// Stores the terminator too, so "value" takes 5 + 1 = 6 bytes. A null name sets the key's default
// value. The error code goes back to the caller, because some tests expect a refusal.
LONG SetString(HKEY key, const char *name, const std::string &value)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

// Deletes the leaves the tests create, the deepest first, whatever a failed test left.
void RemoveTestKeys()
{
    // A test that creates another key must add it here: a subkey left over keeps its parent from
    // being deleted. The TypeLib key lies outside the test root and needs its own entry. Results
    // are ignored, as a given test creates only some of these keys.
    for (const char *key : {"ZelvoRegistryTest\\Parent\\Child", "ZelvoRegistryTest\\Parent",
                            "ZelvoRegistryTest\\b", "ZelvoRegistryTest\\A", "ZelvoRegistryTest\\c",
                            "ZelvoRegistryTest", "TypeLib\\{3F7E0B52-96C1-4A8D-B1E4-5D2C7A90E614}"})
        RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
}

class Registry : public testing::Test {
protected:
    void SetUp() override
    {
        RemoveTestKeys();
        // RegCreateKeyA also succeeds on an existing key, so only the removal before it makes the
        // root start empty.
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, testRoot, root.Put()), ERROR_SUCCESS);
    }
    void TearDown() override { RemoveTestKeys(); }

    CRegistryKey root;
};

TEST_F(Registry, CreatesEveryKeyOnThePathAndOpensThemWithoutRegardToCase)
{
    {
        CRegistryKey child;
        ASSERT_EQ(RegCreateKeyA(root.Get(), "Parent\\Child", child.Put()), ERROR_SUCCESS);
    }
    CRegistryKey parent;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "zelvoregistrytest\\PARENT", 0, KEY_READ, parent.Put()),
              ERROR_SUCCESS);
    CRegistryKey child;
    EXPECT_EQ(RegOpenKeyExA(parent.Get(), "child", 0, KEY_READ, child.Put()), ERROR_SUCCESS);
    CRegistryKey missing;
    EXPECT_EQ(RegOpenKeyExA(root.Get(), "Missing", 0, KEY_READ, missing.Put()), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, KeepsAValueWithItsTypeAndSize)
{
    ASSERT_EQ(SetString(root.Get(), nullptr, "default"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(root.Get(), "Named", "value"), ERROR_SUCCESS);

    DWORD type = REG_NONE;
    DWORD size = 0;
    // Without a data buffer the call reports just type and size.
    EXPECT_EQ(RegQueryValueExA(root.Get(), "named", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);

    char small[3] = {};
    // The size is read and written by the call: it goes in as 3, the room available, and comes
    // back as 6. It must be set again before the next query.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(root.Get(), "Named", nullptr, nullptr, reinterpret_cast<BYTE *>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u) << "the size needed";

    char text[16] = {};
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(root.Get(), "", nullptr, &type, reinterpret_cast<BYTE *>(text), &size),
              ERROR_SUCCESS) << "the empty name is the default value";
    EXPECT_EQ(std::string(text), "default");
    EXPECT_EQ(size, 8u);

    EXPECT_EQ(RegQueryValueExA(root.Get(), "Other", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EnumeratesSubkeysByName)
{
    // Created out of order on purpose: listing by creation would give "cAb".
    for (const char *name : {"c", "A", "b"}) {
        CRegistryKey created;
        ASSERT_EQ(RegCreateKeyA(root.Get(), name, created.Put()), ERROR_SUCCESS);
    }
    std::string names;
    char name[MAX_PATH];
    DWORD index = 0;
    while (RegEnumKeyA(root.Get(), index, name, MAX_PATH) == ERROR_SUCCESS) {
        names += name;
        ++index;
    }
    EXPECT_EQ(names, "Abc");
    // The loop stops on any error; index is now 3, and asking again shows that it stopped at the
    // end of the list.
    EXPECT_EQ(RegEnumKeyA(root.Get(), index, name, MAX_PATH), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyA(root.Get(), 0, name, 1), ERROR_MORE_DATA) << "no room for the terminator";
}

TEST_F(Registry, DeletesOnlyKeysWithoutSubkeys)
{
    {
        CRegistryKey child;
        ASSERT_EQ(RegCreateKeyA(root.Get(), "Parent\\Child", child.Put()), ERROR_SUCCESS);
    }
    // Any error will do here; the open that follows shows the key survived.
    EXPECT_NE(RegDeleteKeyA(root.Get(), "Parent"), ERROR_SUCCESS);
    CRegistryKey parent;
    EXPECT_EQ(RegOpenKeyExA(root.Get(), "Parent", 0, KEY_READ, parent.Put()), ERROR_SUCCESS) << "still there";

    EXPECT_EQ(RegDeleteKeyA(root.Get(), "Parent\\Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root.Get(), "Parent"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root.Get(), "Parent"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AHandleOfADeletedKeyFindsItGone)
{
    CRegistryKey parent;
    ASSERT_EQ(RegCreateKeyA(root.Get(), "Parent", parent.Put()), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(root.Get(), "Parent"), ERROR_SUCCESS);
    // The handle is still open, yet the write through it must fail.
    EXPECT_EQ(SetString(parent.Get(), "Named", "value"), ERROR_KEY_DELETED);
}

TEST_F(Registry, AKeyOpenedForReadingTakesNoValue)
{
    CRegistryKey reading;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, testRoot, 0, KEY_READ, reading.Put()), ERROR_SUCCESS);
    // The right to write belongs to the handle, not the key: this one asked for KEY_READ only.
    EXPECT_EQ(SetString(reading.Get(), "Named", "value"), ERROR_ACCESS_DENIED);
}

// HKEY_CLASSES_ROOT\TypeLib is one key for the 32-bit and the 64-bit registry views, as on
// 64-bit Windows: what is written there in one view, the other sees.
TEST_F(Registry, BothViewsSeeOneTypeLibKey)
{
    const char libraryKey[] = "TypeLib\\{3F7E0B52-96C1-4A8D-B1E4-5D2C7A90E614}";
    {
        CRegistryKey created;
        // Created without a view flag, then opened below once through each view.
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, libraryKey, created.Put()), ERROR_SUCCESS);
        ASSERT_EQ(SetString(created.Get(), nullptr, "both"), ERROR_SUCCESS);
    }
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        SCOPED_TRACE(view);
        CRegistryKey opened;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, libraryKey, 0, KEY_READ | view, opened.Put()), ERROR_SUCCESS);
        char value[8] = {};
        DWORD size = sizeof value;
        EXPECT_EQ(RegQueryValueExA(opened.Get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(value), &size),
                  ERROR_SUCCESS);
        EXPECT_STREQ(value, "both");
    }
    // Part of the check; the fixture's removal covers a test that an ASSERT ended earlier.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, libraryKey), ERROR_SUCCESS);
}

}  // namespace
