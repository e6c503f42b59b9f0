#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "foundation/libhelmkit/HelmScopedHandle.h"
#include "setup/SingleRunLock.h"
#include "support/WaitUntil.h"

namespace {

// A lock name of this test's own, new for every call: the test passes twice
// in one process and beside other test programs.
std::wstring FreshLockName()
{
    static int s_nCount = 0;
    return L"Global\\SingleRunLockTest " + std::to_wstring(GetCurrentProcessId()) + L" " +
           std::to_wstring(++s_nCount);
}

// The run that came first, played by a thread: it takes the lock and holds
// it until it is told to end; then it lets the lock go or, as a killed run
// does, ends without letting go: the thread that holds the mutex is gone.
class FirstRun {
public:
    FirstRun(const std::wstring& strName, bool bLetsGo)
    {
        std::promise<bool> taken;
        std::future<bool> takenResult = taken.get_future();
        std::shared_future<void> ended = m_end.get_future().share();
        m_thread = std::thread([this, strName, bLetsGo, ended, taken = std::move(taken)]() mutable {
            if (bLetsGo) {
                m_pLock = std::make_unique<SingleRunLock>(strName);
                taken.set_value(m_pLock->IsTaken());
            } else {
                m_hKilledRunMutex.Reset(CreateMutexW(nullptr, FALSE, strName.c_str()));
                taken.set_value(WaitForSingleObject(m_hKilledRunMutex.Get(), 0) == WAIT_OBJECT_0);
            }
            ended.wait();
            m_pLock.reset();
        });
        m_bTaken = takenResult.wait_for(std::chrono::milliseconds(testsupport::kHangGuardMs)) ==
                       std::future_status::ready &&
                   takenResult.get();
    }
    ~FirstRun() { End(); }

    bool Taken() const { return m_bTaken; }
    void End()
    {
        if (!m_thread.joinable())
            return;
        m_end.set_value();
        m_thread.join();
    }

private:
    std::unique_ptr<SingleRunLock> m_pLock;
    // Outlives the thread of a run that ends without letting go: the mutex
    // stays, abandoned, as long as a handle names it.
    libhelmkit::ScopedHandle m_hKilledRunMutex;
    std::promise<void> m_end;
    std::thread m_thread;
    bool m_bTaken = false;
};

struct Attempt {
    bool taken;
    bool abandoned;
};

// Another run's try, on a thread of its own as another process's would be:
// a mutex lets the thread that holds it take it again.
Attempt AnotherRunTakes(const std::wstring& strName)
{
    Attempt attempt{};
    std::thread([&] {
        SingleRunLock lock(strName);
        attempt = {lock.IsTaken(), lock.WasAbandoned()};
    }).join();
    return attempt;
}

struct LockCase {
    const char* name;
    bool realName;  // the product's own lock, else one of this test's own
    bool firstLetsGo;
};

const LockCase kLockCases[] = {
    {"the product's lock, let go", true, true},
    {"a lock let go", false, true},
    {"a lock its holder left without letting go", false, false},
};

} // namespace

TEST(SingleRunLockTest, ASecondRunIsRefusedUntilTheFirstHasEnded)
{
    for (const LockCase& c : kLockCases) {
        SCOPED_TRACE(c.name);
        const std::wstring strName = c.realName ? MakeSingleRunLockName() : FreshLockName();
        FirstRun first(strName, c.firstLetsGo);
        ASSERT_TRUE(first.Taken());
        {
            SingleRunLock second(strName);
            EXPECT_FALSE(second.IsTaken());
            EXPECT_EQ(second.Error(), 0u) << "a held lock is a run going on, not a failure";
        }
        first.End();
        SingleRunLock later(strName);
        EXPECT_TRUE(later.IsTaken());
        EXPECT_EQ(later.WasAbandoned(), !c.firstLetsGo);
        EXPECT_EQ(later.Error(), 0u);
    }
}

// The run's work ends on another thread than the one that took the lock,
// which goes on: the lock is let go all the same, once.
TEST(SingleRunLockTest, ALockIsLetGoFromAnotherThreadThanTheOneThatTookIt)
{
    const struct {
        const char* way;
        std::function<void(std::unique_ptr<SingleRunLock>&)> letGo;
    } kWays[] = {
        {"let go", [](std::unique_ptr<SingleRunLock>& pLock) { EXPECT_TRUE(pLock->LetGo()); }},
        {"destroyed", [](std::unique_ptr<SingleRunLock>& pLock) { pLock.reset(); }},
    };
    for (const auto& w : kWays) {
        SCOPED_TRACE(w.way);
        const std::wstring strName = FreshLockName();
        auto pLock = std::make_unique<SingleRunLock>(strName);
        ASSERT_TRUE(pLock->IsTaken());
        EXPECT_FALSE(AnotherRunTakes(strName).taken) << "not held at all";
        std::thread([&] { w.letGo(pLock); }).join();

        const Attempt later = AnotherRunTakes(strName);
        EXPECT_TRUE(later.taken);
        EXPECT_FALSE(later.abandoned) << "let go, not left";
        if (pLock) {
            EXPECT_FALSE(pLock->LetGo()) << "let go twice";
        }
    }
}

namespace {

// The threads of this process now.
size_t ThreadsOfThisProcess()
{
    const libhelmkit::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    size_t count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    return count;
}

// Another run's very first try, made on this thread the moment the call
// before it returned; the mutex is given back at once.
bool TakenAtOnce(const std::wstring& strName)
{
    const libhelmkit::ScopedHandle mutex(CreateMutexW(nullptr, FALSE, strName.c_str()));
    const DWORD result = mutex.IsValid() ? WaitForSingleObject(mutex.Get(), 0) : WAIT_FAILED;
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
        ReleaseMutex(mutex.Get());
    return result == WAIT_OBJECT_0;
}

} // namespace

// A run that starts the moment the lock is let go gets in: when the let-go
// returns, the mutex is free and the lock's own thread has ended, whether
// the lock was let go or ended without it, taken or not.  Tried many times
// over: a let-go that only tells its thread would lose some of the tries.
TEST(SingleRunLockTest, ARunStartedTheMomentTheLockIsLetGoGetsIn)
{
    const struct {
        const char* way;
        bool letGo; // else the lock only ends
        bool heldByAnother;
    } kWays[] = {
        {"let go", true, false},
        {"ended", false, false},
        {"not taken, ended", false, true},
    };
    constexpr int kTries = 40;
    for (const auto& w : kWays) {
        SCOPED_TRACE(w.way);
        const std::wstring strName = FreshLockName();
        std::unique_ptr<FirstRun> pOther;
        if (w.heldByAnother) {
            pOther = std::make_unique<FirstRun>(strName, true);
            ASSERT_TRUE(pOther->Taken());
        }
        const size_t nThreadsBefore = ThreadsOfThisProcess();
        int nLeftOut = 0;
        int nThreadsLeft = 0;
        for (int i = 0; i < kTries; ++i) {
            auto pLock = std::make_unique<SingleRunLock>(strName);
            ASSERT_EQ(pLock->IsTaken(), !w.heldByAnother);
            if (w.letGo) {
                pLock->LetGo();
                nLeftOut += TakenAtOnce(strName) ? 0 : 1;
            }
            pLock.reset();
            nThreadsLeft += ThreadsOfThisProcess() != nThreadsBefore ? 1 : 0;
            if (!w.heldByAnother)
                nLeftOut += TakenAtOnce(strName) ? 0 : 1;
        }
        EXPECT_EQ(nLeftOut, 0) << "of " << kTries << " tries";
        EXPECT_EQ(nThreadsLeft, 0) << "of " << kTries << " locks, the lock's thread outlived it";
    }
}

TEST(SingleRunLockTest, TheProductsLockIsOneOfTheWholeMachine)
{
    const std::wstring strName = MakeSingleRunLockName();
    EXPECT_EQ(strName.rfind(L"Global\\", 0), 0u) << "runs of other sessions must see it";
    EXPECT_NE(strName.find(L"Rillvane Dazad"), std::wstring::npos);
}

TEST(SingleRunLockTest, ANameTheLockCannotHaveRefusesTheRun)
{
    // Another program made an object of another kind under the name: whether
    // a run goes on cannot be told, and this run must not start.
    const std::wstring strName = FreshLockName();
    libhelmkit::ScopedHandle squatter(CreateEventW(nullptr, TRUE, FALSE, strName.c_str()));
    ASSERT_TRUE(squatter.IsValid());
    SingleRunLock lock(strName);
    EXPECT_FALSE(lock.IsTaken());
    EXPECT_NE(lock.Error(), 0u);
}
