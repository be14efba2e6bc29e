// A stream on memory (CreateStreamOnHGlobal): what is written is read back from the seek
// pointer, reads stop at the end, seeks move from the start, the pointer or the end, the size
// follows writes and SetSize, and a clone shares the bytes with a pointer of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owners/ComPtr.h"

namespace {

// With a null handle the stream allocates its own memory, and TRUE has it freed on the last
// release, so the ComPtr is all a test has to keep. The check is an EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
ComPtr<IStream> NewStream()
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    return stream;
}

// Returns the new position counted from the start; a move of 0 from STREAM_SEEK_CUR just asks for
// it.
ULONGLONG Seek(IStream *stream, LONGLONG move, DWORD origin)
{
    LARGE_INTEGER distance;
    distance.QuadPart = move;
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(distance, origin, &position), S_OK);
    return position.QuadPart;
}

ULONGLONG SizeOf(IStream *stream)
{
    STATSTG stat{};
    // STATFLAG_NONAME keeps the call from allocating a name that the caller would have to free.
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    return stat.cbSize.QuadPart;
}

std::string Read(IStream *stream, ULONG count)
{
    std::string bytes(count, '\0');
    // Not 0, so that a read at the end has to store its own count. Reading fewer bytes than asked,
    // or none, must still return S_OK.
    ULONG read = 99;
    EXPECT_EQ(stream->Read(&bytes[0], count, &read), S_OK);
    bytes.resize(read);
    return bytes;
}

TEST(MemoryStream, ReadsBackWhatWasWritten)
{
    ComPtr<IStream> stream = NewStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(SizeOf(stream.Get()), 0u);
    EXPECT_EQ(Read(stream.Get(), 4), "") << "a new stream is empty";
    ULONG written = 0;
    ASSERT_EQ(stream->Write("abcdef", 6, &written), S_OK);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(SizeOf(stream.Get()), 6u);
    EXPECT_EQ(Read(stream.Get(), 4), "") << "the pointer stands behind what was written";

    EXPECT_EQ(Seek(stream.Get(), 1, STREAM_SEEK_SET), 1u);
    EXPECT_EQ(Read(stream.Get(), 2), "bc");
    // The read of two bytes from 1 left the pointer at 3, so one step on is 4.
    EXPECT_EQ(Seek(stream.Get(), 1, STREAM_SEEK_CUR), 4u);
    EXPECT_EQ(Read(stream.Get(), 10), "ef") << "a read stops at the end";
    EXPECT_EQ(Seek(stream.Get(), -3, STREAM_SEEK_END), 3u);
    // Starts at 3 and runs over the old end at 6: "def" is overwritten and the size becomes 7. The
    // count may be null when nobody needs it.
    ASSERT_EQ(stream->Write("XYZW", 4, nullptr), S_OK);
    EXPECT_EQ(SizeOf(stream.Get()), 7u);
    EXPECT_EQ(Seek(stream.Get(), 0, STREAM_SEEK_SET), 0u);
    EXPECT_EQ(Read(stream.Get(), 7), "abcXYZW");

    LARGE_INTEGER before;
    before.QuadPart = -1;
    // Called directly, because the helper expects success.
    EXPECT_TRUE(FAILED(stream->Seek(before, STREAM_SEEK_SET, nullptr)));
    EXPECT_EQ(Seek(stream.Get(), 0, STREAM_SEEK_CUR), 7u) << "a failed seek leaves the pointer";
}

TEST(MemoryStream, SetSizeCutsAndGrows)
{
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(stream->Write("abcdef", 6, nullptr), S_OK);
    ULARGE_INTEGER size;
    size.QuadPart = 2;
    ASSERT_EQ(stream->SetSize(size), S_OK);
    EXPECT_EQ(SizeOf(stream.Get()), 2u);
    // The write left the pointer at 6, beyond the new end, so it must go back before anything can
    // be read.
    EXPECT_EQ(Seek(stream.Get(), 0, STREAM_SEEK_SET), 0u);
    EXPECT_EQ(Read(stream.Get(), 6), "ab");
    size.QuadPart = 5;
    ASSERT_EQ(stream->SetSize(size), S_OK);
    EXPECT_EQ(SizeOf(stream.Get()), 5u);
}

TEST(MemoryStream, ACloneSharesTheBytesWithAPointerOfItsOwn)
{
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(stream->Write("abcdef", 6, nullptr), S_OK);
    EXPECT_EQ(Seek(stream.Get(), 2, STREAM_SEEK_SET), 2u);
    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.Put()), S_OK);
    // The clone moves on to 4 while the original stays at 2 and so reads "c" next.
    EXPECT_EQ(Read(clone.Get(), 2), "cd") << "the clone starts at the original's pointer";
    EXPECT_EQ(Read(stream.Get(), 1), "c");
    // Replaces the "e" at 4. The original, now at 3, reads the change as "d!f".
    ASSERT_EQ(clone->Write("!", 1, nullptr), S_OK);
    EXPECT_EQ(Read(stream.Get(), 3), "d!f");
    // Releases the original first, so the clone alone must keep the memory alive.
    stream.Reset();
    EXPECT_EQ(Seek(clone.Get(), 0, STREAM_SEEK_SET), 0u);
    EXPECT_EQ(Read(clone.Get(), 6), "abcd!f") << "the bytes stay with the last stream";
}

TEST(MemoryStream, AnswersItsInterfaces)
{
    ComPtr<IStream> stream = NewStream();
    for (const IID *iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(stream->QueryInterface(*iid, answer.PutVoid()), S_OK);
        EXPECT_TRUE(answer);
    }
    // An interface the stream does not have must fail and also leave the pointer null, so there is
    // nothing to release.
    ComPtr<IUnknown> none;
    EXPECT_EQ(stream->QueryInterface(IID_IPersist, none.PutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(none);
}

} // namespace
