/*
 * Starts the process in a fixed order: log files held, pak layer set up, program folder mounted,
 * game.ini read, descriptor found and selected, runner called. A missing game.ini or an unknown
 * title shows a message box and gives exit code 1, while a program folder that cannot be mounted
 * only logs a warning.
 */
#include "engine/core/GameEntry.h"

#include "engine/core/GameDescriptor.h"
#include "engine/core/GameIni.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/TextUtils.h"
#include "platform/Environment.h"
#include "platform/WinDefs.h"

#include <string>

namespace {
int ReportCorruptData()
{
    Nimbo::ShowMessageBox("Game data files were corrupted. Please reinstall the game.", "Portico", Nimbo::Win::MB_OK,
                          Nimbo::Win::MB_ICONERROR);
    return 1;
}
} // namespace

int RunGameEntry(int argc, char** argv, const PackageRunner& run)
{
    Nimbo::Platform::KeepRunningOnHangupAndClosedPipes();
    // Until it knows whether another copy runs, this one keeps its log records aside.
    Nimbo::HoldLogFiles();
    // The destructor runs on every return, so the records of a failed start still reach the files.
    // When the run has already released them, this call changes nothing, because a release without
    // a hold returns early.
    struct Released
    {
        ~Released() { Nimbo::ReleaseLogFiles(true); }
    } released;
    Nimbo::PakFileSystemInit(argc > 0 && argv && argv[0] ? argv[0] : "");
    // game.ini lies beside the executable, whatever folder the game was started from.
    const std::string programFolder = Nimbo::WideToSystemPath(Nimbo::GetExecutableFolder());
    if (!programFolder.empty() && !Nimbo::PakMount(programFolder, nullptr, false))
        NIMBO_LOG(Nimbo::LogWarning, "the program folder %s could not be mounted", programFolder.c_str());

    std::string title;
    if (!ReadGameIni(title, "game.ini")) {
        NIMBO_LOG(Nimbo::LogError, "game.ini is missing or unreadable");
        return ReportCorruptData();
    }
    GameDescriptor* descriptor = GameRegistry::Find(title);
    if (!descriptor) {
        NIMBO_LOG(Nimbo::LogError, "game.ini names no known game: \"%.64s\"", title.c_str());
        return ReportCorruptData();
    }
    GameRegistry::Select(title);
    // With an empty runner the package is only selected and the result is 0.
    return run ? run(argc, argv, descriptor->packageNumber) : 0;
}
