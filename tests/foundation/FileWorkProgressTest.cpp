#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "foundation/FileWorkProgress.h"
#include "foundation/LinkFreeFolder.h"

namespace {

// Whether the operation, run on this thread under a watch, marks a step
// that the watch counts and its listener hears of, with the count; the
// listener may clear the last error, which the operation's caller still
// reads.
bool MarksAStep(const std::function<void()>& operation)
{
    std::atomic<ULONGLONG> lastStep{0};
    std::vector<size_t> heard;
    const FileWorkWatch watch(lastStep, [&heard](size_t steps) {
        heard.push_back(steps);
        SetLastError(ERROR_SUCCESS);
    });
    operation();
    std::vector<size_t> counted;
    for (size_t step = 1; step <= watch.Steps(); ++step)
        counted.push_back(step);
    return lastStep.load() != 0 && !heard.empty() && heard == counted;
}

} // namespace

// Every file or folder operation of the watched thread marks a step, done
// or refused (the drive answered either way), and the caller of a file's
// open still reads its own error.
TEST(FileWorkProgress, EachOperationOfTheWatchedThreadIsAStep)
{
    ScratchFolder scratch(L"work-steps");
    WriteWholeFile(scratch / L"file.txt", "x");
    CreateDirectoryW((scratch / L"empty").c_str(), nullptr);
    const struct {
        const char* operation;
        std::function<bool(LinkFreeFolder&)> run;
        bool done;
        DWORD error; // the last error a refused open leaves
    } kCases[] = {
        {"open a folder", [&](LinkFreeFolder& f) { return f.Open(scratch.Path(), L"", false, false); }, true, 0},
        {"open a missing folder",
         [&](LinkFreeFolder& f) { return f.Open(scratch.Path(), L"missing", false, false); }, false, 0},
        {"open a file",
         [](LinkFreeFolder& f) {
             HANDLE file = f.OpenFile(L"file.txt", GENERIC_READ, FILE_SHARE_READ, LinkFreeCreate::OpenExisting);
             return file != INVALID_HANDLE_VALUE && CloseHandle(file);
         },
         true, 0},
        {"open a missing file",
         [](LinkFreeFolder& f) {
             return f.OpenFile(L"missing.txt", GENERIC_READ, 0, LinkFreeCreate::OpenExisting) != INVALID_HANDLE_VALUE;
         },
         false, ERROR_FILE_NOT_FOUND},
        {"delete a file", [](LinkFreeFolder& f) { return f.DeleteFile(L"file.txt"); }, true, 0},
        {"remove a folder", [](LinkFreeFolder& f) { return f.RemoveEmptyFolder(L"empty"); }, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.operation);
        LinkFreeFolder folder;
        ASSERT_TRUE(folder.Open(scratch.Path(), L"", false, false));
        bool done = false;
        DWORD error = 0;
        EXPECT_TRUE(MarksAStep([&] {
            done = c.run(folder);
            error = GetLastError();
        }));
        EXPECT_EQ(done, c.done);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
        }
    }
}

// Only the thread that watches counts, only while it watches; a watch made
// inside another counts instead of it until it goes.
TEST(FileWorkProgress, OnlyTheWatchingThreadsStepsCount)
{
    ScratchFolder scratch(L"work-thread");
    const auto openFolder = [&] {
        LinkFreeFolder folder;
        folder.Open(scratch.Path(), L"", false, false);
    };
    std::atomic<ULONGLONG> outer{0};
    {
        const FileWorkWatch watch(outer);
        std::thread(openFolder).join();
        EXPECT_EQ(outer.load(), 0u) << "another thread's work counted";
        std::atomic<ULONGLONG> inner{0};
        {
            const FileWorkWatch innerWatch(inner);
            openFolder();
        }
        EXPECT_NE(inner.load(), 0u);
        EXPECT_EQ(outer.load(), 0u) << "the outer watch counted while the inner one watched";
        openFolder();
        EXPECT_NE(outer.load(), 0u) << "the outer watch was not back";
    }
    outer = 0;
    openFolder();
    EXPECT_EQ(outer.load(), 0u) << "counted after the watch went";
}
