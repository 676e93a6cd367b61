#include "platform/UnixSingleInstance.h"

#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace Nimbo::Platform;
namespace fs = std::filesystem;

namespace {

class UnixSingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/nimbo_instance_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    static mode_t Mode(const std::string& path)
    {
        struct stat st
        {
        };
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }

    std::string folder;
};

} // namespace

TEST_F(UnixSingleInstanceTest, SecondCopyFindsTheFirstAndRaisesIt)
{
    UnixSingleInstance first(folder), second(folder);
    ASSERT_EQ(first.Acquire("NotifyMurkwell"), InstanceClaim::First) << first.LastError();
    EXPECT_EQ(Mode(first.LockPath()), 0600u);
    EXPECT_EQ(Mode(first.SocketPath()), 0600u);
    EXPECT_FALSE(first.TakeNotification());

    EXPECT_EQ(second.Acquire("NotifyMurkwell"), InstanceClaim::AlreadyRunning);
    EXPECT_TRUE(second.NotifyFirst()) << second.LastError();
    EXPECT_TRUE(second.NotifyFirst());
    EXPECT_TRUE(first.TakeNotification()) << "two notices arrive as one request";
    EXPECT_FALSE(first.TakeNotification());

    // Another product is another claim.
    UnixSingleInstance other(folder);
    EXPECT_EQ(other.Acquire("NotifyOther"), InstanceClaim::First);

    // Once the first copy ends, the next start is a first copy again, despite the leftover lock file.
    first.Release();
    EXPECT_FALSE(fs::exists(first.SocketPath()));
    UnixSingleInstance third(folder);
    EXPECT_EQ(third.Acquire("NotifyMurkwell"), InstanceClaim::First);
}

// Where no lock file can be made (here a link in its place; in life a full runtime folder), the claim still keeps
// a second copy out.
TEST_F(UnixSingleInstanceTest, AClaimWithoutALockFileStillKeepsASecondCopyOut)
{
    UnixSingleInstance first(folder);
    ASSERT_EQ(symlink("/nonexistent/claim", (folder + "/" + UnixSingleInstance::SafeName("Murkwell") + ".lock").c_str()),
              0);
    EXPECT_EQ(first.Acquire("Murkwell"), InstanceClaim::First);
    UnixSingleInstance second(folder);
    EXPECT_EQ(second.Acquire("Murkwell"), InstanceClaim::AlreadyRunning);
    first.Release();
    UnixSingleInstance third(folder);
    EXPECT_EQ(third.Acquire("Murkwell"), InstanceClaim::First);
}

TEST_F(UnixSingleInstanceTest, NotifyWithoutAListenerReportsFailure)
{
    UnixSingleInstance lone(folder);
    lone.Acquire("NotifyMurkwell");
    lone.Release();
    UnixSingleInstance late(folder);
    late.Acquire("NotifyMurkwell");
    late.Release();
    EXPECT_FALSE(late.NotifyFirst());
}

TEST_F(UnixSingleInstanceTest, UnsafeNamesAndFoldersAreRefused)
{
    EXPECT_EQ(UnixSingleInstance::SafeName("Notify../../etc/x y"), "Notify.._.._etc_x_y");
    EXPECT_EQ(UnixSingleInstance::SafeName(".."), "_..");
    EXPECT_EQ(UnixSingleInstance::SafeName(""), "_");
    EXPECT_EQ(UnixSingleInstance::SafeName(std::string(300, 'a')).size(), 64u);

    // A folder others may write into cannot hold the claim.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    UnixSingleInstance open(folder);
    EXPECT_EQ(open.Acquire("NotifyMurkwell"), InstanceClaim::Unavailable);
    EXPECT_FALSE(open.LastError().empty());
    // So can a symbolic link to a folder.
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    const std::string link = folder + "_link";
    fs::create_directory_symlink(folder, link);
    UnixSingleInstance linked(link);
    EXPECT_EQ(linked.Acquire("NotifyMurkwell"), InstanceClaim::Unavailable);
    fs::remove(link);
}

// A runtime folder that is named but cannot hold the claim counts as none: two copies, one started with such a
// folder and one without any, still find each other instead of both running on one player's files.
TEST_F(UnixSingleInstanceTest, ARuntimeFolderThatCannotHoldTheClaimGivesWayToTheCommonOne)
{
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const std::string name = "NotifyTest" + std::to_string(getpid());
    FakeEnvironment shared;
    shared.Set("XDG_RUNTIME_DIR", folder);
    SetSystemEnvironment(&shared);
    UnixSingleInstance first;
    const InstanceClaim claim = first.Acquire(name);
    FakeEnvironment none;
    SetSystemEnvironment(&none);
    UnixSingleInstance second;
    const InstanceClaim again = second.Acquire(name);
    SetSystemEnvironment(nullptr);
    EXPECT_EQ(claim, InstanceClaim::First) << first.LastError();
    EXPECT_EQ(again, InstanceClaim::AlreadyRunning) << second.LastError();
    EXPECT_EQ(fs::path(first.LockPath()).parent_path(), fs::path(second.LockPath()).parent_path());
}
