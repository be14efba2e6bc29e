/*
 * Loads the built module, resolves its exports and reads back what registration left in the
 * registry and, on Windows, in Wine's filter mapper. The registry readers turn a failed lookup
 * into an empty optional or false, and the Expect functions turn that into test failures. A
 * LoadedModule has to load successfully before its forwarding calls are used, because they go
 * straight through the pointers that Load fills in.
 */
#include "tests/module/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include "owners/RegistryKey.h"
#include "WavWriterInterfaces.h"

#include <algorithm>
#include <cctype>

namespace {

#ifdef _WIN32
// The writer's entries among the filters that Wine's mapper offers for a PCM audio input at
// the merit or above (and with an output pin as well, when asked); -1 when the mapper cannot
// be asked. The name of the last one found goes to *name.
int WineMapperMatches(DWORD merit, BOOL outputNeeded, std::wstring *name)
{
    // Declared before the interface pointers, so it is destroyed after them and they are released
    // while COM is still initialised.
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    ComPtr<IFilterMapper2> mapper;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                     mapper.PutVoid()));
    if (!mapper)
        return -1;
    // One major type and one subtype form a single pair, which is why the count passed with this
    // array of two GUIDs is 1.
    GUID inputType[] = {MEDIATYPE_Audio, MEDIASUBTYPE_PCM};
    ComPtr<IEnumMoniker> found;
    // The match is not exact, so a filter registered with GUID_NULL for its types is offered for
    // PCM audio too.
    EXPECT_EQ(S_OK, mapper->EnumMatchingFilters(found.Put(), 0, FALSE, merit, TRUE, 1, inputType, nullptr, nullptr,
                                               FALSE, outputNeeded, 0, nullptr, nullptr, nullptr));
    if (!found)
        return -1;
    WCHAR writerText[CHARS_IN_GUID];
    StringFromGUID2(CLSID_ZelvoWavWriter, writerText, CHARS_IN_GUID);
    int matches = 0;
    for (ComPtr<IMoniker> moniker; found->Next(1, moniker.Put(), nullptr) == S_OK;) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PutVoid())))
            continue;
        VARIANT clsid;
        VariantInit(&clsid);
        // The variant's type is checked before its string is read. The comparison ignores case
        // because the hexadecimal digits of a GUID may be written either way.
        if (SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
            _wcsicmp(clsid.bstrVal, writerText) == 0) {
            ++matches;
            VARIANT friendlyName;
            VariantInit(&friendlyName);
            // The wstring copies the characters, so the variant can be cleared right after.
            // Without a match *name keeps its old content.
            if (SUCCEEDED(bag->Read(L"FriendlyName", &friendlyName, nullptr)) && friendlyName.vt == VT_BSTR)
                *name = friendlyName.bstrVal;
            VariantClear(&friendlyName);
        }
        VariantClear(&clsid);
    }
    return matches;
}
#endif

}  // namespace

bool LoadedModule::Load()
{
    module.Attach(LoadLibraryA(ModuleFile()));
    if (!module) {
        ADD_FAILURE() << "cannot load " << ModuleFile() << ": error " << GetLastError();
        return false;
    }
    getClassObject = module.Export<LPFNGETCLASSOBJECT>("DllGetClassObject");
    canUnloadNow = module.Export<LPFNCANUNLOADNOW>("DllCanUnloadNow");
    registerServer = module.Export<ServerRegistration>("DllRegisterServer");
    unregisterServer = module.Export<ServerRegistration>("DllUnregisterServer");
    // All four are required at once because the forwarding methods call them without a null check.
    if (!getClassObject || !canUnloadNow || !registerServer || !unregisterServer) {
        ADD_FAILURE() << ModuleFile() << " lacks one of its four exports";
        return false;
    }
    return true;
}

const char *ModuleFile() { return ZELVO_MODULE_FILE; }

// On Windows "C:/Dir/A.AX" becomes "c:\dir\a.ax"; elsewhere the path comes back unchanged. The
// cast to unsigned char keeps tolower from getting a negative value.
std::string ComparablePath(std::string path)
{
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#endif
    return path;
}

std::optional<std::string> ReadRegistryString(const std::string &key, const char *valueName, REGSAM view)
{
    CRegistryKey opened;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, opened.Put()) != ERROR_SUCCESS)
        return std::nullopt;
    // The buffer has to hold the terminator too. A longer value makes the query fail, which the
    // caller sees as no value.
    char value[1024];
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    const LONG error =
        RegQueryValueExA(opened.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE *>(value), &size);
    // The registry does not guarantee a terminated string, so the last byte is checked before the
    // text is used as one. Testing for size 0 first keeps size - 1 from wrapping around.
    if (error != ERROR_SUCCESS || type != REG_SZ || size == 0 || value[size - 1] != '\0')
        return std::nullopt;
    return std::string(value);
}

// An open that fails for another reason, such as denied access, also gives false.
bool RegistryKeyExists(const std::string &key, REGSAM view)
{
    CRegistryKey opened;
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, opened.Put()) == ERROR_SUCCESS;
}

void ExpectServerKeys()
{
    EXPECT_EQ("Zelvo Sa WAV Writer", ReadRegistryString(writerClassKey, nullptr).value_or("(missing)"));
    EXPECT_EQ(ComparablePath(ModuleFile()),
              ComparablePath(ReadRegistryString(writerServerKey, nullptr).value_or("(missing)")));
    EXPECT_EQ("Both", ReadRegistryString(writerServerKey, "ThreadingModel").value_or("(missing)"));
}

#ifdef _WIN32
// The same query runs with one condition changed at a time. Raising the lowest merit by one has to
// drop the writer, which fixes its merit from above; requiring an output pin has to drop it as
// well.
void ExpectWriterListedByWineMapper()
{
    std::wstring name;
    EXPECT_EQ(1, WineMapperMatches(MERIT_DO_NOT_USE, FALSE, &name)) << "one registration, any input type";
    EXPECT_EQ(L"Zelvo Sa WAV Writer", name);
    EXPECT_EQ(0, WineMapperMatches(MERIT_DO_NOT_USE + 1, FALSE, &name)) << "merit MERIT_DO_NOT_USE";
    EXPECT_EQ(0, WineMapperMatches(MERIT_DO_NOT_USE, TRUE, &name)) << "no output pin";
}

void ExpectWriterNotListedByWineMapper()
{
    std::wstring name;
    // A mapper that cannot be asked gives -1, so it does not pass for an absent writer.
    EXPECT_EQ(0, WineMapperMatches(MERIT_DO_NOT_USE, FALSE, &name));
}
#endif
