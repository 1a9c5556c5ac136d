/*
 * Checks a lock that lets one instance of a program run at a time, held through a file whose name
 * is made from a mutex name. The tests try to take the same name twice: within one process, from a
 * forked child, and from a newly started program. They also cover the release, by the end of an
 * object or of a process, and the cases where the lock file cannot be opened. The outcome is a
 * status: held, held elsewhere or unavailable.
 */
#include "platform/system/single_instance.h"

#include "scoped_env.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <string>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using jvt::platform::InstanceLockStatus;
using jvt::platform::SingleInstanceLock;

namespace {

// The process number keeps test programs that run at the same time from meeting on one lock. The
// backslash and the dollar signs make the name go through the replacement of characters as well.
std::string uniqueName(const std::string& what)
{
    return "Local\\$qorv-test-" + what + "-" + std::to_string(::getpid()) + "$";
}

// Runs `body` in a child process and returns its exit code.
template <class Body>
int inChild(Body body)
{
    pid_t pid = ::fork();
    // _exit ends the copy at once. A return or exit would run the rest of the test program, or its
    // exit handlers, a second time in the child.
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code; -1 differs from the 0 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts this test program again, running only SecondProcessBody for `name`;
// returns its exit code (0 when that test passed).
int runSecondProcess(const std::string& name)
{
    std::string filter = "--gtest_filter=SingleInstance.SecondProcessBody";
    // The link leads to the running program itself, wherever it was started from.
    std::string program = fs::read_symlink("/proc/self/exe").string();
    // argv needs writable char pointers, so both strings are non-const locals; they must outlive
    // the spawn call.
    char* argv[] = {program.data(), filter.data(), nullptr};
    // Has to be set before the spawn, because the new process gets its environment from environ at
    // that moment.
    jvt::test::ScopedEnv env("QORV_TEST_INSTANCE_NAME", name);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SingleInstance, LockFileNameIsTheSanitisedMutexName)
{
    EXPECT_EQ(jvt::platform::gf_instanceLockFileName("Local\\$Qorvalis_P3D$"), "Local__Qorvalis_P3D_.lock");
    // Separators become underscores, so a name cannot lead out of the lock folder. Dots stay,
    // which is harmless inside a longer name.
    EXPECT_EQ(jvt::platform::gf_instanceLockFileName("../x/y"), ".._x_y.lock");
    // A name of just two dots gets an underscore in front: _ and .. and .lock together give
    // _...lock.
    EXPECT_EQ(jvt::platform::gf_instanceLockFileName(".."), "_...lock");
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstReleases)
{
    jvt::test::TempDir dir;
    const std::string name = uniqueName("pair");
    {
        SingleInstanceLock first(name, dir.path());
        ASSERT_EQ(first.status(), InstanceLockStatus::Held) << first.problem();
        EXPECT_EQ(first.file(), dir.path() / jvt::platform::gf_instanceLockFileName(name));
        // The holder writes its process number and a line end into the file.
        EXPECT_EQ(jvt::test::readFile(first.file()), std::to_string(::getpid()) + "\n");

        // Refused although it is the same process: the lock belongs to the object that took it,
        // not to the process as a whole.
        SingleInstanceLock second(name, dir.path());
        EXPECT_EQ(second.status(), InstanceLockStatus::HeldElsewhere);
        EXPECT_FALSE(second.held());

        // Another name is another lock.
        SingleInstanceLock other(uniqueName("other"), dir.path());
        EXPECT_TRUE(other.held());
    }
    // The first holder went out of scope with the block above, and that alone must free the name.
    SingleInstanceLock again(name, dir.path());
    EXPECT_TRUE(again.held());
}

TEST(SingleInstance, ChildProcessIsRefusedWhileParentHolds)
{
    jvt::test::TempDir dir;
    const std::string name = uniqueName("child");
    SingleInstanceLock parent(name, dir.path());
    ASSERT_TRUE(parent.held());
    // The child has a copy of the parent's lock object, but a new object for the same name must
    // still be refused. The child leaves by _exit, so the copy's destructor does not run there.
    int code = inChild([&] {
        SingleInstanceLock child(name, dir.path());
        return child.status() == InstanceLockStatus::HeldElsewhere ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(SingleInstance, LockHeldByAChildIsReleasedWhenTheChildEnds)
{
    jvt::test::TempDir dir;
    const std::string name = uniqueName("release");
    // Two pipes keep the processes in step: over ready the child tells that it has tried the lock,
    // and over go the parent lets it end.
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Takes the lock for the process's life and ends without releasing it.
        static SingleInstanceLock* held = new SingleInstanceLock(name, dir.path());
        char byte = held->held() ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child has reported. Without this wait the parent could take the lock first.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    {
        SingleInstanceLock whileChildRuns(name, dir.path());
        EXPECT_EQ(whileChildRuns.status(), InstanceLockStatus::HeldElsewhere);
    }
    // Until this byte arrives the child waits in read, still holding the lock. The waitpid below
    // then makes sure it has really ended before the lock is tried again.
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

    SingleInstanceLock afterChild(name, dir.path());
    EXPECT_TRUE(afterChild.held());
}

TEST(SingleInstance, ProcessLifeHoldAnswersHeldAgainAndRefusesOthers)
{
    jvt::test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    // The calls below name no folder, so the lock file goes into the runtime folder, which this
    // variable sets.
    jvt::test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    const std::string name = uniqueName("process");
    std::string problem;
    EXPECT_EQ(jvt::platform::gf_holdSingleInstance(name, &problem), InstanceLockStatus::Held) << problem;
    // Asking again in the process that already holds the name is answered with Held, unlike a
    // second SingleInstanceLock, which is refused.
    EXPECT_EQ(jvt::platform::gf_holdSingleInstance(name), InstanceLockStatus::Held);
    EXPECT_TRUE(fs::exists(runtime.path() / jvt::platform::gf_instanceLockFileName(name)));
    SingleInstanceLock other(name);
    EXPECT_EQ(other.status(), InstanceLockStatus::HeldElsewhere);
    // A second start of a program: a new process image, not a fork of this one.
    EXPECT_EQ(runSecondProcess(name), 0);
}

// The body of the second process started above; skipped when run on its own.
TEST(SingleInstance, SecondProcessBody)
{
    const char* name = std::getenv("QORV_TEST_INSTANCE_NAME");
    // The variable is set by runSecondProcess only, so an ordinary run of all tests ends here.
    if (!name) GTEST_SKIP() << "runs only as the second process of another test";
    EXPECT_EQ(jvt::platform::gf_holdSingleInstance(name), InstanceLockStatus::HeldElsewhere);
}

TEST(SingleInstance, PlantedLinkIsNotFollowed)
{
    jvt::test::TempDir dir;
    const std::string name = uniqueName("link");
    fs::path target = dir.path() / "victim.txt";
    // The link points to a file that does not exist. Opening the lock file through it would create
    // victim.txt, and the last check would see that.
    fs::create_symlink(target, dir.path() / jvt::platform::gf_instanceLockFileName(name));
    SingleInstanceLock lock(name, dir.path());
    EXPECT_EQ(lock.status(), InstanceLockStatus::Unavailable);
    EXPECT_NE(lock.problem().find("cannot open"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
}

TEST(SingleInstance, MissingFolderIsUnavailableNotACrash)
{
    jvt::test::TempDir dir;
    // The parent folder is missing too; the lock reports this through its status and problem text
    // and does not throw.
    SingleInstanceLock lock(uniqueName("missing"), dir.path() / "no" / "such");
    EXPECT_EQ(lock.status(), InstanceLockStatus::Unavailable);
    EXPECT_FALSE(lock.problem().empty());
}
