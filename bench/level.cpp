// Whole hotel shifts headless, played by the player bot: the first stage of every level of the demo data, with the
// pictures decoded on the CPU and every frame drawn through the null renderer (the game waits for picture ends,
// which come from drawing), with a fixed time step of 1/60 s, from the start to the result panel. The rounds of the
// levels are interleaved and each shift is played with one seed in every round. Prints, per level, simulated
// seconds per CPU second (x real time) with the share of the frames' wall time spent drawing and what the frames
// alone reach without it, and whether every round ended in the same state; then the machine's load. Fails (exit
// code 1) when a shift does not end or two rounds of one shift end apart.
//   bench_level [rounds] [seed]
#include "Game/HotelBot.h"
#include "bench/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Level
{
    int number = 0;
    int stage = 0;
    std::vector<double> drawn;
    std::vector<double> alone;
    std::vector<double> drawShare;
    std::string endState;
    bool same = true;
    bool ended = true;
    double simulated = 0.0;
    int score = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 20261214u;
    const std::vector<std::string> folders = {std::string(NIMBO_SOURCE_DIR) + "/data", NIMBO_BINARY_DIR};

    std::vector<Level> levels;
    for (const int number : Murkwell::THotelBot::ListLevels(folders.front())) {
        const auto stages = Murkwell::THotelBot::ListStages(folders, number);
        if (stages.empty() || stages.front() == Murkwell::THotelBot::kEndlessStage)
            continue;
        Level level;
        level.number = number;
        level.stage = stages.front();
        levels.push_back(level);
    }
    const std::string loadBefore = LoadAverage();
    for (int round = 0; round < rounds; ++round)
        for (Level& level : levels) {
            Murkwell::THotelBot::TStagePlay play;
            play.folders = folders;
            play.level = level.number;
            play.stage = level.stage;
            play.seed = seed;
            play.timeFrames = true;
            const auto shift = Murkwell::THotelBot::PlayStage(play);
            level.ended = level.ended && shift.ended;
            const double frames = shift.updateSeconds + shift.drawSeconds;
            const double share = frames > 0.0 ? shift.drawSeconds / frames : 0.0;
            level.drawn.push_back(shift.simulated / shift.cpuSeconds);
            level.drawShare.push_back(share);
            level.alone.push_back(shift.simulated / (shift.cpuSeconds * (1.0 - share)));
            if (level.endState.empty())
                level.endState = shift.endState;
            level.same = level.same && shift.endState == level.endState;
            level.simulated = shift.simulated;
            level.score = shift.score;
        }

    bool good = true;
    std::printf("bench_level: %d rounds of whole shifts played by the bot with seed %u (fixed step 1/60 s), "
                "medians of CPU time\n",
                rounds, seed);
    for (const Level& level : levels) {
        std::printf("  Level_%02d stage %d: %7.0fx real time drawn through the null renderer (frames alone %7.0fx, "
                    "drawing %2.0f %% of frame time); %.0f s simulated, %d points, %s, %s in every round\n",
                    level.number, level.stage + 1, bench::Median(level.drawn), bench::Median(level.alone),
                    100.0 * bench::Median(level.drawShare), level.simulated, level.score,
                    level.ended ? "ended" : "NOT ended", level.same ? "the same end state" : "NOT the same end state");
        good = good && level.ended && level.same;
    }
    std::printf("  goal: at least 1000x real time drawn, on a quiet machine (load below 4)\n");
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), LoadAverage().c_str());
    return good ? 0 : 1;
}
