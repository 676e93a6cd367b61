// Plays hotel shifts headless with the player bot and prints what it scored: one line per stage of every level
// of the demo data (and each level's endless shift, when the level has its record), over a few seeds, with the
// median and the best score beside the stage's goal and expert goal. Fails (exit code 1) when a shift did not
// reach its result panel, and with --goals also when a stage's shift scored under its goal.
//   hotel_bot [--seeds N] [--first-seed S] [--level L] [--stage S] [--neglect SHARE] [--goals] [--trace]
//             [--states] [--data FOLDER]...
// A neglect share above 0 makes a careless player who does nothing after that share of its looks; --states prints
// each shift's end state (the level described: clock, points, every guest), for comparing two builds.
// Without --data the source tree's data and the build folder's generated pictures are played.
#include "Game/HotelBot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Median(std::vector<int> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int seeds = 3;
    unsigned firstSeed = 1;
    int onlyLevel = -1;
    int onlyStage = -1;
    float neglect = 0.0f;
    bool trace = false;
    bool goals = false;
    bool states = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seeds" && hasValue)
            seeds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--first-seed" && hasValue)
            firstSeed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--level" && hasValue)
            onlyLevel = std::atoi(argv[++i]);
        else if (arg == "--stage" && hasValue)
            onlyStage = std::atoi(argv[++i]);
        else if (arg == "--data" && hasValue)
            folders.push_back(argv[++i]);
        else if (arg == "--goals")
            goals = true;
        else if (arg == "--trace")
            trace = true;
        else if (arg == "--states")
            states = true;
        else if (arg == "--neglect" && hasValue)
            neglect = float(std::atof(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: %s [--seeds N] [--first-seed S] [--level L] [--stage S] [--neglect SHARE] [--goals] "
                         "[--trace] [--states] [--data FOLDER]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (folders.empty())
        folders = {std::string(NIMBO_SOURCE_DIR) + "/data", NIMBO_BINARY_DIR};

    bool allEnded = true;
    bool allReached = true;
    int played = 0;
    std::printf("%-5s %-7s %7s %7s %7s %7s %8s %5s %6s  %s\n", "level", "stage", "median", "best", "goal", "expert",
                "checkout", "lost", "ended", "scores by seed");
    for (const int level : Murkwell::THotelBot::ListLevels(folders.front())) {
        if (onlyLevel >= 0 && level != onlyLevel)
            continue;
        for (const int stage : Murkwell::THotelBot::ListStages(folders, level)) {
            if (onlyStage >= 0 && stage != onlyStage)
                continue;
            ++played;
            const bool endless = stage == Murkwell::THotelBot::kEndlessStage;
            std::vector<int> scores;
            int checkedOut = 0, lost = 0, ended = 0, goal = 0, expert = 0;
            std::string list;
            for (int s = 0; s < seeds; ++s) {
                Murkwell::THotelBot::TStagePlay play;
                play.folders = folders;
                play.level = level;
                play.stage = stage;
                play.endless = endless;
                play.seed = firstSeed + unsigned(s);
                play.neglect = neglect;
                play.trace = trace;
                const auto shift = Murkwell::THotelBot::PlayStage(play);
                if (states)
                    std::printf("level %d stage %d seed %u, %ld frames: %s\n", level, stage, play.seed, shift.frames,
                                shift.endState.c_str());
                scores.push_back(shift.score);
                checkedOut += shift.checkedOut;
                lost += shift.lost;
                ended += shift.ended ? 1 : 0;
                goal = shift.goal;
                expert = shift.expertGoal;
                list += (list.empty() ? "" : " ") + std::to_string(shift.score) + (shift.ended ? "" : "!");
            }
            allEnded = allEnded && ended == seeds;
            // The endless shift has no goal.
            const bool reached = endless || *std::min_element(scores.begin(), scores.end()) >= goal;
            allReached = allReached && reached;
            const std::string name = endless ? "endless" : std::to_string(stage + 1);
            std::printf("%-5d %-7s %7d %7d %7d %7d %8.1f %5.1f %3d/%-2d  %s%s\n", level, name.c_str(),
                        Median(scores), *std::max_element(scores.begin(), scores.end()), goal, expert,
                        double(checkedOut) / seeds, double(lost) / seeds, ended, seeds, list.c_str(),
                        reached ? "" : "  (under the goal)");
            std::fflush(stdout);
        }
    }
    if (played == 0) {
        // A wrong folder or level number is no pass.
        std::fprintf(stderr, "no stage to play found in %s\n", folders.front().c_str());
        return 1;
    }
    return allEnded && (allReached || !goals) ? 0 : 1;
}
