// Simulated seconds of the demo hotel level per CPU second: whole scripted shifts of "Level_00" (stage 1,
// clicks on the room, the trash and the floor, right clicks that clear the queue) run headless with a fixed time
// step of 1/60 s until the shift ends, in interleaved rounds of two ways: the level's frames alone, and the same frames
// each drawn through the null renderer as the game draws them. Prints the medians as multiples of real time (goal: at
// least 1000x on one core), their ratio, and whether every round ended in the same state.
//   bench_level [rounds] [seconds per shift]
#include "Game/HeadlessLevel.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "bench/BenchSupport.h"
#include "engine/content/Clip.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<Murkwell::TPointerEvent> ShiftScript(float seconds)
{
    using Event = Murkwell::TPointerEvent;
    std::vector<Event> events;
    const int spots[][2] = {{700, 540}, {300, 600}, {520, 500}, {860, 360}, {120, 560}};
    int i = 0;
    for (float t = 0.5f; t < seconds; t += 0.75f, ++i) {
        const int* spot = spots[i % 5];
        events.push_back({t, Event::kMove, spot[0], spot[1], 0});
        events.push_back({t + 0.05f, Event::kPress, spot[0], spot[1], i % 7 == 6 ? 1 : 0});
        events.push_back({t + 0.15f, Event::kRelease, spot[0], spot[1], i % 7 == 6 ? 1 : 0});
    }
    return events;
}

struct Round
{
    double simulated = 0.0;
    double cpu = 0.0;
    std::string endState;
};

Round RunShift(bool draw, float seconds)
{
    Murkwell::THeadlessOptions options;
    options.folders = {std::string(NIMBO_SOURCE_DIR) + "/data"};
    options.stage = 1;
    options.seed = 20261214;
    options.draw = draw;
    auto run = Murkwell::THeadlessLevel::Start(options);
    if (!run) {
        std::fprintf(stderr, "the demo level did not start\n");
        std::exit(1);
    }
    run->Script(ShiftScript(seconds));
    const auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    const double start = CpuSeconds();
    // The whole shift, up to its result; the level leaves its screen soon after.
    run->RunUntil([&] { return !hotel || hotel->GetState() == kHotelFinished; }, seconds);
    Round round;
    round.cpu = CpuSeconds() - start;
    round.simulated = run->GetTime();
    char digest[256] = "no level";
    if (hotel) {
        const auto player = hotel->GetHotelPlayer();
        const auto position =
            player && player->GetClip() ? player->GetClip()->GetWorldPosition() : Nimbo::NimboVector2{};
        std::snprintf(digest, sizeof digest, "state %d, time left %.3f, clock %.3f, points %d, player at %.1f,%.1f",
                      int(hotel->GetState()), hotel->GetTimeLeft(), hotel->GetLevelClock(), hotel->GetTotalPoints(),
                      position.x, position.y);
    }
    round.endState = digest;
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const float seconds = argc > 2 ? float(std::max(1.0, std::atof(argv[2]))) : 200.0f;

    std::vector<double> plain, drawn;
    std::string endState;
    bool same = true;
    for (int i = 0; i < rounds; ++i) {
        for (const bool draw : {false, true}) {
            const Round round = RunShift(draw, seconds);
            (draw ? drawn : plain).push_back(round.simulated / round.cpu);
            if (endState.empty())
                endState = round.endState;
            same = same && round.endState == endState;
        }
    }
    const double plainRate = bench::Median(plain), drawnRate = bench::Median(drawn);
    std::printf("bench_level: %d rounds of a shift of Level_00 stage 1 (at most %.0f simulated s, fixed step 1/60 s)\n",
                rounds, seconds);
    std::printf("  level frames alone:         %10.0fx real time (median, CPU time)\n", plainRate);
    std::printf("  frames drawn (null render): %10.0fx real time (median, CPU time)\n", drawnRate);
    std::printf("  ratio alone / drawn:        %10.2f\n", plainRate / drawnRate);
    std::printf("  goal: at least 1000x real time alone: %s\n", plainRate >= 1000.0 ? "met" : "NOT met");
    std::printf("  end state: %s (%s in every round)\n", endState.c_str(), same ? "the same" : "NOT the same");
    return same ? 0 : 1;
}
