// The stand-in's planned allocation failures: each kind of allocation counts, the planned one
// returns null as when memory runs out, and the ones around it are granted. Native only.
#ifndef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "standin/faults.h"

namespace {

// Runs the same plan against four ways of allocating, to show that they feed one counter and obey
// the same planned failures. Each table row allocates, frees and reports whether it got memory;
// the test calls its row five times and compares the answers with the plan. Counts and plans
// belong to the process, so they are cleared before and after.
struct AllocationKind {
    const char *name;
    // Allocates, answers whether memory was granted, and frees it again.
    std::function<bool()> allocate;
};

// PrintToStringParamName builds the test names through this operator.
std::ostream &operator<<(std::ostream &out, const AllocationKind &kind) { return out << kind.name; }

const AllocationKind kKinds[] = {
    {"CoTaskMemAlloc",
     [] {
         void *block = CoTaskMemAlloc(16);
         CoTaskMemFree(block);
         return block != nullptr;
     }},
    {"SysAllocString",
     [] {
         BSTR text = SysAllocString(L"name");
         SysFreeString(text);
         return text != nullptr;
     }},
    {"NothrowNew",
     [] {
         auto *object = new (std::nothrow) int(7);
         // Deleting null does nothing, so the refused case needs no branch.
         delete object;
         return object != nullptr;
     }},
    {"NothrowNewArray",
     [] {
         auto *array = new (std::nothrow) wchar_t[9];
         delete[] array;
         return array != nullptr;
     }},
};

class AllocationFaultsTest : public testing::TestWithParam<AllocationKind> {
protected:
    ~AllocationFaultsTest() override { standin::ClearFaults(); }
};

TEST_P(AllocationFaultsTest, OnlyThePlannedAllocationFails)
{
    const AllocationKind &kind = GetParam();
    standin::ClearFaults();
    standin::FailNthAllocation(2);
    standin::FailNthAllocation(4);
    // A braced list is evaluated from left to right, so granted[1] is allocation 2 and granted[3]
    // is allocation 4, the two planned ones.
    const bool granted[] = {kind.allocate(), kind.allocate(), kind.allocate(), kind.allocate(), kind.allocate()};
    EXPECT_EQ(standin::AllocationCount(), 5);
    EXPECT_TRUE(granted[0]);
    EXPECT_FALSE(granted[1]);
    EXPECT_TRUE(granted[2]);
    EXPECT_FALSE(granted[3]);
    EXPECT_TRUE(granted[4]);

    standin::ClearFaults();
    EXPECT_EQ(standin::AllocationCount(), 0);
    standin::FailNthAllocation(1);
    standin::ClearFaults();
    EXPECT_TRUE(kind.allocate()) << "ClearFaults drops the plans";
    EXPECT_EQ(standin::AllocationCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Standin, AllocationFaultsTest, testing::ValuesIn(kKinds),
                         testing::PrintToStringParamName());

} // namespace

#endif
