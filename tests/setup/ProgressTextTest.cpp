#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/ProgressText.h"
#include "setup/TakeBackProgress.h"
#include "support/WaitUntil.h"

TEST(ProgressText, ValuesAreClampedToTheCallersRange)
{
    EXPECT_EQ(MakeProgressText(0), "pos:0");
    EXPECT_EQ(MakeProgressText(537), "pos:537");
    EXPECT_EQ(MakeProgressText(1000), "pos:1000");
    EXPECT_EQ(MakeProgressText(1500), "pos:1000");
    EXPECT_EQ(MakeProgressText(-10), "pos:0");
    EXPECT_EQ(MakeProgressText(0x7FFFFFFFLL * 10), "pos:1000");
}

// A take-back counts the page back from where the step left it, in step
// with the items it returns, down to 0 and not below, whatever the steps
// beyond the items (the folders it opens on the way).
TEST(ProgressText, ATakeBackCountsBackToZeroAsItsItemsReturn)
{
    const struct {
        int from;
        size_t items;
        size_t steps;
        int progress;
    } kCases[] = {
        {980, 100, 0, 980},  {980, 100, 1, 970},  {980, 100, 50, 490}, {980, 100, 99, 9},
        {980, 100, 100, 0},  {980, 100, 250, 0},  {980, 0, 0, 0},      {0, 100, 10, 0},
        {1000, 50000, 25000, 500}, {990, 4000000000u, 1, 989},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(TakeBackProgress(c.from, c.items, c.steps), c.progress)
            << c.from << " " << c.items << " " << c.steps;
}

TEST(ProgressText, StoreReplacesTheTextAndKeepsTheTail)
{
    alignas(16) unsigned char view[32];
    std::memset(view, 0xAA, sizeof(view));
    StoreProgressText(view, "pos:1000");
    EXPECT_STREQ(reinterpret_cast<char*>(view), "pos:1000");
    EXPECT_EQ(view[9], 0xAA) << "bytes after the NUL are left alone";

    // A shorter text over a longer one leaves the old tail behind its NUL.
    StoreProgressText(view, "pos:5");
    EXPECT_STREQ(reinterpret_cast<char*>(view), "pos:5");
    EXPECT_EQ(std::memcmp(view + 6, "00", 2), 0);
    EXPECT_EQ(view[8], 0);

    StoreProgressText(view, "pos:12345678901");
    EXPECT_STREQ(reinterpret_cast<char*>(view), "pos:12345678901");
}

namespace {

struct ReaderState
{
    unsigned char* view;
    volatile LONG done;
    volatile LONG bad;
    volatile LONG reads;
};

DWORD WINAPI ReadUntilDone(void* p)
{
    auto* s = static_cast<ReaderState*>(p);
    int last = 0;
    while (!s->done) {
        char copy[16] = {};
        const LONG64 word =
            InterlockedCompareExchange64(reinterpret_cast<volatile LONG64*>(s->view), 0, 0);
        std::memcpy(copy, &word, 8);
        copy[8] = static_cast<char>(reinterpret_cast<volatile unsigned char*>(s->view)[8]);
        const int value = std::atoi(copy + 4);
        if (std::strncmp(copy, "pos:", 4) != 0 || value < last || value > 1000)
            InterlockedIncrement(&s->bad);
        last = value;
        InterlockedIncrement(&s->reads);
    }
    return 0;
}

} // namespace

TEST(ProgressText, ConcurrentReaderNeverSeesAMixedValue)
{
    // A reader that copies the text while it is being replaced must read one
    // of the values written, never a mix such as "pos:19" between 99 and 100,
    // so a rising progress never seems to go down.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    StoreProgressText(view, "pos:0");

    ReaderState shared{view, 0, 0, 0};
    HANDLE reader = CreateThread(nullptr, 0, ReadUntilDone, &shared, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    // Each value is stored 200 times, then stays until the reader has
    // finished another read, however seldom a busy machine lets the reader
    // run; the hang guard only ends a reader that never runs.
    bool starved = false;
    for (int value = 0; value <= 1000 && !starved; ++value) {
        const std::string text = MakeProgressText(value);
        const LONG readsBefore = shared.reads;
        for (int repeat = 0; repeat < 200; ++repeat)
            StoreProgressText(view, text);
        starved = !testsupport::WaitUntil(
            [&] {
                StoreProgressText(view, text);
                return shared.reads != readsBefore;
            },
            0);
    }
    shared.done = 1;
    EXPECT_EQ(WaitForSingleObject(reader, testsupport::kHangGuardMs), WAIT_OBJECT_0) << "the reader did not end";
    CloseHandle(reader);
    EXPECT_FALSE(starved) << "the reader never ran";
    EXPECT_STREQ(reinterpret_cast<char*>(view), "pos:1000");
    EXPECT_GT(shared.reads, 1000);
    EXPECT_EQ(shared.bad, 0);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}
