// The owners: one template (owners/Owner.h) and the kinds it owns. The template's verbs on a
// kind of the test's own that records what is given back, then each kind of the platform:
// what it gives back, and when.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "owners/ComPtr.h"
#include "owners/FileHandle.h"
#include "owners/MediaTypeOwners.h"
#include "owners/Owner.h"
#include "tests/support/TestFiles.h"

namespace {

// Values above 0 are given back successfully, those below 0 with a failure; 0 is empty.
struct RecordedKind {
    using Type = int;
    static Type Empty() { return 0; }
    static bool GiveBack(Type value)
    {
        // Logged before the answer is worked out, so a failed attempt counts too: -1 enters the
        // list and is then answered with false.
        givenBack.push_back(value);
        return value > 0;
    }
    // Static because GiveBack is, so all owners in the program write to this one list.
    static std::vector<int> givenBack;
};
std::vector<int> RecordedKind::givenBack;
using Owned = COwner<RecordedKind>;

struct VerbRow {
    const char *name;
    std::function<void()> act; // on owners of its own, gone by its end
    // Compared after act has returned, so it includes what the destructors of the lambda's owners
    // give back.
    std::vector<int> givenBack; // in this order
};

const VerbRow kVerbs[] = {
    {"DestructionGivesBackTheValueHeld", [] { Owned owner(1); }, {1}},
    {"AnEmptyOwnerGivesBackNothing", [] { Owned owner; }, {}},
    {"PutGivesBackTheHeldBeforeReceiving",
     [] {
         Owned owner(1);
         // The pointer leads to the owner's own value: writing 2 through it is what makes Get
         // answer 2 below, and the destructor then gives back that 2.
         int *out = owner.Put();
         EXPECT_EQ(RecordedKind::givenBack, std::vector<int>{1}) << "given back before the call receives";
         EXPECT_EQ(owner.Get(), 0);
         *out = 2;
         EXPECT_EQ(owner.Get(), 2);
     },
     {1, 2}},
    {"AttachGivesBackTheHeldAndTakesOver",
     [] {
         Owned owner(1);
         owner.Attach(2);
         EXPECT_EQ(owner.Get(), 2);
     },
     {1, 2}},
    {"DetachHandsOnWithoutGivingBack",
     [] {
         Owned owner(1);
         // Detach leaves the owner empty, so its destructor logs nothing and the expected list is
         // empty.
         EXPECT_EQ(owner.Detach(), 1);
         EXPECT_FALSE(owner);
     },
     {}},
    {"ResetGivesBackNowAndOnce",
     [] {
         Owned owner(1);
         EXPECT_TRUE(owner.Reset());
         EXPECT_FALSE(owner);
         // The second call finds the empty value and succeeds without calling GiveBack; a call
         // with 0 would log a second entry and return false.
         EXPECT_TRUE(owner.Reset()) << "nothing left to give back";
     },
     {1}},
    {"ResetAnswersAFailureToGiveBack",
     [] {
         Owned owner(-1);
         // The owner is emptied even though GiveBack failed. If it kept -1, the destructor would
         // try again and the list would read -1, -1.
         EXPECT_FALSE(owner.Reset());
         EXPECT_FALSE(owner) << "empty however the platform answered";
     },
     {-1}},
    {"MoveConstructionHandsTheValueOn",
     [] {
         Owned first(1);
         // The source must end up empty, otherwise both destructors would give back 1.
         Owned second(std::move(first));
         EXPECT_FALSE(first);
         EXPECT_EQ(second.Get(), 1);
     },
     {1}},
    {"MoveAssignmentGivesBackTheTargetsValue",
     [] {
         Owned first(1);
         Owned second(2);
         // The target's 2 goes back during the assignment and the moved 1 only when second is
         // destroyed, hence the order 2, 1.
         second = std::move(first);
         EXPECT_EQ(RecordedKind::givenBack, std::vector<int>{2});
         EXPECT_EQ(second.Get(), 1);
     },
     {2, 1}},
    {"SelfMoveAssignmentKeepsTheValue",
     [] {
         Owned owner(1);
         Owned &same = owner;
         // Source and target are the same object here. Giving back the target's value before
         // taking the source's would log 1 at once and leave the owner without its value.
         owner = std::move(same);
         EXPECT_EQ(owner.Get(), 1);
         EXPECT_TRUE(RecordedKind::givenBack.empty());
     },
     {1}},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of its raw bytes.
void PrintTo(const VerbRow &row, std::ostream *out) { *out << row.name; }

class OwnerVerbs : public testing::TestWithParam<VerbRow> {};

TEST_P(OwnerVerbs, GiveBackWhatTheyHoldOnce)
{
    // The list is static and still holds the entries of the previous row.
    RecordedKind::givenBack.clear();
    GetParam().act();
    EXPECT_EQ(RecordedKind::givenBack, GetParam().givenBack);
}

INSTANTIATE_TEST_SUITE_P(Owners, OwnerVerbs, testing::ValuesIn(kVerbs),
                         [](const testing::TestParamInfo<VerbRow> &info) { return std::string(info.param.name); });

// A COM object that counts its references (starting with none of anyone's).
class CountedObject : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void **object) override
    {
        // IUnknown is the one interface answered; another request gets a null pointer and no
        // reference.
        if (iid != IID_IUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IUnknown *>(this);
        // The reference belongs to the caller, which has to release it.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Reaching zero deletes nothing, as the object lives on the test's stack; the count can
    // therefore still be read after the last release.
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    ULONG references = 0;
};

struct ReferenceRow {
    const char *name;
    std::function<void(CountedObject *)> act; // an owner of its own, gone by its end
    ULONG during;                              // the object's references before the owner goes
};

const ReferenceRow kReferences[] = {
    {"AttachTakesOverTheCallersReference",
     [](CountedObject *object) {
         // Stands for the caller's reference: the count goes from 0 to 1, Attach leaves it at 1,
         // and the owner's destructor brings it back to 0.
         object->AddRef();
         ComPtr<IUnknown> owner;
         owner.Attach(object);
         EXPECT_EQ(object->references, 1u);
     },
     1},
    {"ShareAddsAReferenceOfItsOwn",
     [](CountedObject *object) {
         ComPtr<IUnknown> owner;
         owner.Share(object);
         EXPECT_EQ(object->references, 1u);
     },
     1},
    {"CopyAddsOneForTheCaller",
     [](CountedObject *object) {
         ComPtr<IUnknown> owner;
         owner.Share(object);
         IUnknown *copy = owner.Copy();
         EXPECT_EQ(object->references, 2u);
         // Copy raised the count from 1 to 2. This release undoes it, and the owner's destructor
         // drops the remaining one.
         copy->Release();
     },
     1},
    {"PutReleasesTheHeldOneBeforeTheCall",
     [](CountedObject *object) {
         ComPtr<IUnknown> owner;
         owner.Share(object);
         // PutVoid runs while the arguments are evaluated, before the body of QueryInterface: the
         // count goes from 1 to 0 and back to 1. If the held pointer were merely overwritten, it
         // would read 2 and never return to 0.
         EXPECT_EQ(object->QueryInterface(IID_IUnknown, owner.PutVoid()), S_OK);
         EXPECT_EQ(object->references, 1u) << "the first reference went before the second came";
     },
     1},
    {"DetachHandsTheReferenceOn",
     [](CountedObject *object) {
         ComPtr<IUnknown> owner;
         owner.Share(object);
         IUnknown *handed = owner.Detach();
         EXPECT_EQ(object->references, 1u);
         // The owner is empty after Detach, so this release is the one that takes the count to 0.
         handed->Release();
     },
     0},
    {"AsHoldsAReferenceOfItsOwn",
     [](CountedObject *object) {
         ComPtr<IUnknown> owner;
         owner.Share(object);
         ComPtr<IUnknown> other;
         EXPECT_EQ(owner.As(IID_IUnknown, &other), S_OK);
         EXPECT_EQ(object->references, 2u);
         // Takes the count from 2 to 1 while the first owner still holds its own reference.
         other.Reset();
     },
     1},
};

void PrintTo(const ReferenceRow &row, std::ostream *out) { *out << row.name; }

class ComReferences : public testing::TestWithParam<ReferenceRow> {};

TEST_P(ComReferences, AreReleasedWhenTheOwnerGoes)
{
    CountedObject object;
    GetParam().act(&object);
    // The act's owners are gone by now. A count above 0 means a lost reference; one release too
    // many would wrap the unsigned count to a huge value.
    EXPECT_EQ(object.references, 0u) << "every reference given back";
}

INSTANTIATE_TEST_SUITE_P(Owners, ComReferences, testing::ValuesIn(kReferences),
                         [](const testing::TestParamInfo<ReferenceRow> &info) { return std::string(info.param.name); });

// A media type with a format block and a reference in pUnk, in CoTaskMem memory.
AM_MEDIA_TYPE *NewMediaType(IUnknown *unknown)
{
    // CoTaskMemAlloc returns uninitialised memory, so the structure is cleared next, before single
    // fields are set.
    auto *type = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    *type = AM_MEDIA_TYPE{};
    type->cbFormat = 16;
    type->pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(16));
    type->pUnk = unknown;
    // The structure holds a counted reference of its own, which whoever frees the type has to
    // release along with the format block.
    unknown->AddRef();
    return type;
}

TEST(MediaTypeCopy, GivesBackTheContentsAndTheStructure)
{
    CountedObject object;
    {
        CMediaTypeCopy owner(NewMediaType(&object));
        EXPECT_EQ(object.references, 1u);
        // The new type is built before Attach runs, so the count is briefly 2; giving back the
        // first type brings it to 1.
        owner.Attach(NewMediaType(&object));
        EXPECT_EQ(object.references, 1u) << "the first type's reference went with it";
    }
    EXPECT_EQ(object.references, 0u);
}

TEST(MediaTypeContents, PutGivesBackTheContentsHeld)
{
    CountedObject object;
    {
        CMediaTypeContents type;
        // The second pass is the one that matters: Put has to release what the first pass stored,
        // so the count goes from 1 to 0 and then to 1 again. Without that it would read 2.
        for (int call = 0; call < 2; ++call) {
            AM_MEDIA_TYPE *out = type.Put();
            EXPECT_EQ(out->pUnk, nullptr) << "received into an empty structure";
            EXPECT_EQ(out->pbFormat, nullptr);
            // Filled in by hand as a platform call would fill it, with a counted reference and a
            // CoTaskMem block that the owner takes over.
            out->pUnk = &object;
            object.AddRef();
            out->cbFormat = 8;
            out->pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(8));
            EXPECT_EQ(object.references, 1u);
        }
        EXPECT_EQ(type.Get().cbFormat, 8u);
    }
    EXPECT_EQ(object.references, 0u);
}

TEST(FileHandle, ClosesTheFileWhenItGoes)
{
    TempDir dir;
    const std::string path = dir.File("owned.bin");
    {
        const CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        // Share mode 0 on the first handle makes this open fail with INVALID_HANDLE_VALUE, which
        // the owner has to treat as empty.
        const CFileHandle second(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(second) << "held without sharing";
    }
    // Opens only if the first owner really closed its handle at the end of the block.
    CFileHandle again(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(again) << "no share mode of the first handle is left";
    EXPECT_TRUE(again.Reset()) << "CloseHandle's answer";
    EXPECT_FALSE(again);
}

} // namespace
