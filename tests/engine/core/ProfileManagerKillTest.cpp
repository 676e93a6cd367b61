// Saves must survive the process dying at any moment: a child process saves the settings and a profile in a loop
// while this test kills it with SIGKILL at random moments. After every kill both files load (the last completed
// save or the one in flight, never a damaged or mixed file) and the start-up clean-up leaves no temporary files.
// NIMBO_KILL_COUNT sets the number of kills (100 by default).

#include "engine/core/PathUtils.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileManager.h"

#include "PakTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

using namespace Nimbo;
namespace fs = std::filesystem;

namespace {

const char kFolderVariable[] = "NIMBO_SAVE_LOOP_FOLDER";
const char kAckVariable[] = "NIMBO_SAVE_LOOP_ACK_FD";

// A long value whose every byte depends on the save number, so a file mixing two saves or cut short is caught.
std::string Payload(int n)
{
    std::string text(24 * 1024, ' ');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(n)) % 26);
    return text;
}

// The save number a file holds, or -1 when it is missing, does not load or does not match its payload.
int SavedNumber(const ProfileManager& manager, const std::string& baseName)
{
    std::shared_ptr<PlayerProfile> profile;
    if (!manager.LoadProfileFile(profile, baseName))
        return -1;
    int n = -1;
    std::string payload;
    if (!profile->GetInt("Counter", n, -1) || !profile->GetString("Payload", payload, "") || payload != Payload(n))
        return -1;
    return n;
}

std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

class ProfileManagerKill : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.Path().empty());
        SetDataFolder(temp.Path().wstring());
    }
    void TearDown() override { SetDataFolder(L""); }

    // Starts this test program again as the saving child; its saves are acknowledged one byte each on the pipe.
    pid_t StartChild(int& ackRead)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(fds[1], 3);
            // The child's own test report would only repeat itself a hundred times.
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0)
                ::dup2(quiet, 1);
            ::setenv(kFolderVariable, temp.Path().c_str(), 1);
            ::setenv(kAckVariable, "3", 1);
            ::execl("/proc/self/exe", "save-loop", "--gtest_also_run_disabled_tests",
                    "--gtest_filter=ProfileManagerKill.DISABLED_SaveLoopChild", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        ackRead = fds[0];
        return pid;
    }

    NimboTest::TempDir temp;
};

} // namespace

// The child's side: never run on its own (disabled), only started by the test below.
TEST_F(ProfileManagerKill, DISABLED_SaveLoopChild)
{
    const char* folder = std::getenv(kFolderVariable);
    const char* ack = std::getenv(kAckVariable);
    if (!folder || !ack)
        GTEST_SKIP() << "started only by the kill test";
    SetDataFolder(fs::path(folder).wstring());
    const int ackFd = std::atoi(ack);
    ProfileManager manager(1);
    manager.LoadGlobalConfig();
    auto global = manager.GetGlobalProfile();
    std::shared_ptr<PlayerProfile> profile;
    if (!manager.LoadProfileFile(profile, "Profile_01")) {
        profile = std::make_shared<PlayerProfile>();
        profile->SetName(L"Kill");
        profile->SetFileName("Profile_01");
    }
    int n = 0;
    global->GetInt("Counter", n, 0);
    for (;;) {
        ++n;
        for (const auto& p : {global, profile}) {
            p->SetInt("Counter", n);
            p->SetString("Payload", Payload(n));
        }
        const char done = (manager.Save() && manager.SaveProfile(*profile)) ? 1 : 0;
        if (::write(ackFd, &done, 1) != 1)
            ::_exit(2);
    }
}

TEST_F(ProfileManagerKill, SavesSurviveSigkillAtAnyMoment)
{
    const char* count = std::getenv("NIMBO_KILL_COUNT");
    const int kills = count ? std::atoi(count) : 100;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    int acknowledged = 0;
    for (int kill = 0; kill < kills; ++kill) {
        int ackRead = -1;
        const pid_t child = StartChild(ackRead);
        ASSERT_GT(child, 0);
        // Let a few saves complete, then kill during a later one at a random point.
        const int saves = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < saves; ++i) {
            pollfd wait{ackRead, POLLIN, 0};
            char done = 0;
            ASSERT_EQ(::poll(&wait, 1, 30000), 1) << "the saving child stopped answering (kill " << kill << ")";
            ASSERT_EQ(::read(ackRead, &done, 1), 1) << "the saving child ended (kill " << kill << ")";
            ASSERT_EQ(done, 1) << "a save failed (kill " << kill << ")";
            ++acknowledged;
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Saves acknowledged before the kill was sent may still be unread.
        char late[64];
        ssize_t got = 0;
        while ((got = ::read(ackRead, late, sizeof late)) > 0)
            acknowledged += static_cast<int>(got);
        ::close(ackRead);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << kill;

        // At most the one save in flight per file left a temporary file.
        EXPECT_LE(Temporaries(temp.Path()).size(), 2u) << "kill " << kill;
        ProfileManager reader(1);
        for (const char* baseName : {"globalcfg", "Profile_01"}) {
            const int n = SavedNumber(reader, baseName);
            // The counter runs on across children, so the file holds the last acknowledged save or the next.
            ASSERT_GE(n, acknowledged) << baseName << " after kill " << kill;
            ASSERT_LE(n, acknowledged + 1) << baseName << " after kill " << kill;
        }
        // Start-up removes the temporary files and reads the settings as they are.
        reader.LoadGlobalConfig();
        EXPECT_TRUE(Temporaries(temp.Path()).empty()) << "kill " << kill;
        EXPECT_FALSE(fs::exists(temp.Path() / "globalcfg.xml.unreadable"));
        int n = -1;
        reader.GetInt("Counter", n, -1);
        acknowledged = n;
    }
}
