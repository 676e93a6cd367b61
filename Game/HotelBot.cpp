/*
 * Plays hotel shifts by itself: PlayStage starts a headless level, and PlayShift alternates a
 * decision in Act with one step of the game until the summary appears or time runs out. Act looks
 * at random intervals and hands over to Shop or Play. Play puts the tutorial first, then dragging
 * guests to rooms, and once the action queue is empty and the player stands ready it has
 * PlanErrand turn the visible wishes into clicks. Game state is read directly, but moves are made
 * through the run's mouse calls. ListLevels and ListStages find what can be played.
 */
#include "Game/HotelBot.h"

#include "Common/Chest.h"
#include "Common/Item.h"
#include "Common/Luggage.h"
#include "Common/Patience.h"
#include "Common/Tutorial.h"
#include "Game/HeadlessLevel.h"
#include "Game/HotelCat.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Game/HotelTrap.h"
#include "Game/LuggageStore.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/HotelConfig.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/WidgetManager.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "menus/MenuUpgradeDialog.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>

namespace Murkwell {

namespace {

// Request kinds as the request-type table numbers them.
enum EKind
{
    kLuggage = 0,
    kPotion = 1,
    kDrink = 2,
    kFood = 3,
    kBook = 4,
    kCash = 5,
    kGift = 6,
    kPerfume = 7,
    kCharm = 8,
    kLaundry = 9,
    kLaundrySpecial = 10,
    kReception = 11,
    kTrap = 12,
    kIgorMess = 13,
    kIgorPool = 14,
    kCat = 15,
    kGranny = 16,
    // The numbering has gaps at 17 and 21. A wish of a kind without a name here matches no branch
    // of PlanErrand's wish loop, so it is passed over there.
    kWakeUp = 18,
    kRocko = 19,
    kRockoAnnoy = 20,
    kYeti = 22,
    kFlasher = 23,
    kSleepwalk = 24
};

// The counter that hands out an item of the kind; empty for kinds no counter has.
std::string CounterFor(int kind)
{
    // The names are keys into the hotel's level buttons. CountsInCombo also takes a non-empty name
    // as a sign that the kind runs a combo, so a kind added here changes the ranking in Prioritise
    // as well.
    switch (kind) {
    case kPotion:
        return "PotionDef";
    case kDrink:
        return "DrinkDef";
    case kFood:
        return "FoodDef";
    case kBook:
        return "BookDef";
    case kGift:
        return "GiftDef";
    case kPerfume:
        return "PerfumeDef";
    case kCharm:
        return "CharmDef";
    default:
        return {};
    }
}

bool IsLaundry(int kind)
{
    return kind == kLaundry || kind == kLaundrySpecial;
}

// Wishes served by a visit to the room alone.
bool ServedAtRoom(int kind)
{
    // PlanErrand asks this before it looks for a counter, so a kind listed here gets a click on
    // its room and nothing is fetched for it.
    switch (kind) {
    case kCash:
    case kIgorMess:
    case kIgorPool:
    case kGranny:
    case kWakeUp:
    case kRocko:
    case kYeti:
    case kFlasher:
        return true;
    default:
        return false;
    }
}

std::string RoomDef(int number)
{
    // Room 7 becomes "Room07Def". The two-digit padding matters beyond the button lookup:
    // DragGuestTo cuts the first six characters off this name to get the default clip name.
    char name[16];
    std::snprintf(name, sizeof name, "Room%02dDef", number);
    return name;
}

int KindOf(const std::shared_ptr<TRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    return item ? item->GetKind() : -1;
}

// The first point of a grid around the centre, nearest first, where the test holds.
bool FindPoint(float centreX, float centreY, int halfWidth, int halfHeight, const std::function<bool(int, int)>& test,
               int& x, int& y)
{
    // Rings are squares in steps of 3 pixels: ring 0 is the centre, ring 3 its 8 neighbours, ring
    // 6 the next 16 points. With half sizes 40 and 80 the rings run on to 78, while points more
    // than 40 to the side are skipped. If no point passes, x and y keep their old values.
    const int cx = static_cast<int>(centreX);
    const int cy = static_cast<int>(centreY);
    const int reach = std::max(halfWidth, halfHeight);
    for (int ring = 0; ring <= reach; ring += 3)
        for (int dy = -ring; dy <= ring; dy += 3)
            for (int dx = -ring; dx <= ring; dx += 3) {
                // The loops walk the full square, so the inner points, which earlier rings have
                // already tested, are dropped here.
                if (std::max(std::abs(dx), std::abs(dy)) != ring || std::abs(dx) > halfWidth ||
                    std::abs(dy) > halfHeight)
                    continue;
                if (test(cx + dx, cy + dy)) {
                    x = cx + dx;
                    y = cy + dy;
                    return true;
                }
            }
    return false;
}

// One wish the player can see in a room's bubble (or a sleepwalker on the floor), with how soon it costs its guest.
struct TJob
{
    // The shared pointers keep the guest, its room and the request alive while the errand's clicks
    // are being sent.
    std::shared_ptr<THotelCustomer> guest;
    std::shared_ptr<THotelRoom> room;
    std::shared_ptr<TRequest> request;
    int kind = -1;
    // Seconds until the guest would be lost at this rate, roughly; wishes without patience come last.
    float urgency = 0.0f;
};

std::vector<TJob> VisibleJobs(THotelImpl& hotel)
{
    std::vector<TJob> jobs;
    for (const auto& guest : hotel.GetCustomers()) {
        const auto request = guest ? guest->GetCurrentRequest() : nullptr;
        const auto room = guest ? guest->GetRoom() : nullptr;
        // A guest without a room yields no job, so later code may use job.room without a test.
        // Hidden and inactive requests are left out too: the bot acts on what the bubbles show.
        if (!request || !room || request->GetState() != TRequest::kActive || !request->IsVisible())
            continue;
        // The check-in ends by itself once the guest is in its room.
        if (KindOf(request) == kReception)
            continue;
        // A wish Igor was rung for is his now.
        const auto igor = hotel.GetIgorActions();
        // Igor's actions are matched to guests by the name of the guest's clip, so a guest without
        // a clip cannot be recognised here and stays on the list.
        if (igor && guest->GetClip() && std::any_of(igor->begin(), igor->end(), [&](const auto& action) {
                return action && action->name == guest->GetClip()->GetName();
            }))
            continue;
        TJob job;
        job.guest = guest;
        job.room = room;
        job.request = request;
        job.kind = KindOf(request);
        const auto meter = guest->GetPatienceMeter();
        const int hearts = meter ? meter->GetIconCount() : 1;
        const float period = request->GetPeriod();
        // With 10 seconds left of a 20-second period and 3 hearts this gives 10 + 2 * 20 * 0.6 =
        // 34. A guest without a meter counts as having one heart, which leaves just the remaining
        // 10 seconds.
        job.urgency =
            period > 0.0f ? request->GetRemainingPeriod() + float(std::max(0, hearts - 1)) * period * 0.6f : 1000.0f;
        jobs.push_back(job);
    }
    // The stable sort keeps the guests' own order among equal values, such as the wishes without
    // patience that all stand at 1000. PlanErrand relies on this order for deliveries and for
    // filling the hands.
    std::stable_sort(jobs.begin(), jobs.end(), [](const TJob& a, const TJob& b) { return a.urgency < b.urgency; });
    return jobs;
}

// Services that count in the combo (the n-th of a kind in a row pays n times); the others leave it as it is.
bool CountsInCombo(int kind)
{
    return kind == kLuggage || !CounterFor(kind).empty() || kind == kCash || IsLaundry(kind) || kind == kCat;
}

// The order in which the player takes the wishes on: any that is about to cost a heart first, then those that go
// on with the running combo or leave it alone, then the rest; check-outs wait while other work is at hand and none
// is pressing, so that they come together and run a combo.
std::vector<TJob> Prioritise(const std::vector<TJob>& jobs, int comboKind)
{
    constexpr float kPressing = 12.0f;
    // A request without a period has no countdown, so it can't become pressing whatever its
    // remaining time says.
    const auto pressing = [](const TJob& job) {
        return job.request->GetPeriod() > 0.0f && job.request->GetRemainingPeriod() < kPressing;
    };
    // One pressing check-out lifts the others to rank 0 as well, so that they are served together.
    const bool cashPressing =
        std::any_of(jobs.begin(), jobs.end(), [&](const TJob& job) { return job.kind == kCash && pressing(job); });
    // With a running food combo and nothing pressing, food ranks 1, a granny 2, a drink 3 and a
    // check-out 4. The check-out test comes before the combo test, so check-outs wait even while
    // the combo itself is one of check-outs.
    const auto rank = [&](const TJob& job) {
        if (pressing(job))
            return 0;
        if (job.kind == kCash)
            return cashPressing ? 0 : 4;
        if (job.kind == comboKind)
            return 1;
        if (!CountsInCombo(job.kind))
            return 2;
        return 3;
    };
    std::vector<TJob> ordered = jobs;
    // Stability matters here: within a rank the wishes stay sorted by urgency as VisibleJobs left
    // them.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const TJob& a, const TJob& b) { return rank(a) < rank(b); });
    return ordered;
}

std::vector<std::shared_ptr<TItem>> CarriedItems(THotelPlayer& player)
{
    std::vector<std::shared_ptr<TItem>> items;
    // Empty slots are left out, so callers may use the items without a null test. A player without
    // a chest carries nothing.
    if (const auto chest = player.GetCurrentChest())
        for (int slot = 0; slot < chest->GetSlotCount(); ++slot)
            if (const auto item = chest->GetSlotItem(slot))
                items.push_back(item);
    return items;
}

// A suitcase of a guest who has its room: it will be asked for.
bool IsLuggageOfGuestInRoom(THotelImpl& hotel, const std::shared_ptr<TItem>& item)
{
    if (!item || item->GetKind() != kLuggage)
        return false;
    for (const auto& guest : hotel.GetCustomers()) {
        const auto luggage = guest ? guest->GetLuggage() : nullptr;
        if (!luggage || !guest->GetRoom())
            continue;
        // The suitcase is compared by identity, because the kind alone would not tell whose it is.
        // PlanErrand uses the answer to keep awaited suitcases out of the trash.
        for (int slot = 0; slot < luggage->GetSlotCount(); ++slot)
            if (luggage->GetSlotItem(slot) == item)
                return true;
    }
    return false;
}

int FreeSlots(THotelPlayer& player)
{
    const auto chest = player.GetCurrentChest();
    // Without a chest the answer is 0, which PlanErrand treats like full hands: it fetches
    // nothing.
    return chest ? chest->GetSlotCount() - static_cast<int>(CarriedItems(player).size()) : 0;
}

std::shared_ptr<Nimbo::Scene> LevelScene(THotelImpl& hotel)
{
    const auto screen = hotel.GetHotelScreen();
    return screen ? screen->GetScene() : nullptr;
}

// The room of the howl that keeps a guest of the floor interrupted.
std::shared_ptr<THotelRoom> HowlingRoomOnFloor(THotelImpl& hotel, int floor)
{
    // The first match on the floor is enough, as a guest disturbed by a howl is helped by a visit
    // to the howler's room and not to its own.
    for (const auto& guest : hotel.GetCustomers()) {
        const auto room = guest ? guest->GetRoom() : nullptr;
        if (room && room->GetFloor() == floor && KindOf(guest->GetCurrentRequest()) == kRocko)
            return room;
    }
    return nullptr;
}

double CpuSeconds()
{
    // This clock counts processor time of the whole process, not time that passes, so waiting and
    // other programs don't add to it. A single reading means little; PlayStage uses the difference
    // of two.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

std::string THotelBot::DescribeLevel(THotelImpl& hotel)
{
    const auto player = hotel.GetHotelPlayer();
    const auto clip = player ? player->GetClip() : nullptr;
    const Nimbo::NimboVector2 at = clip ? clip->GetWorldPosition() : Nimbo::NimboVector2();
    char text[256];
    // The buffer is filled again for each guest below, and snprintf cuts what doesn't fit, so a
    // long clip name can shorten an entry but not overrun the array.
    std::snprintf(text, sizeof text,
                  "state %d, clock %.3f, time left %.3f, points %d, checked out %d, lost %d, stars %d, combo %d, "
                  "player at %.1f,%.1f",
                  int(hotel.GetState()), hotel.GetLevelClock(), hotel.GetTimeLeft(), hotel.GetTotalPoints(),
                  hotel.GetCheckedOutCount(), hotel.GetLostCount(), hotel.GetStars(), hotel.GetBestCombo(), at.x, at.y);
    std::string description = text;
    for (const auto& guest : hotel.GetCustomers()) {
        const auto guestClip = guest ? guest->GetClip() : nullptr;
        if (!guestClip)
            continue;
        const auto position = guestClip->GetWorldPosition();
        const auto room = guest->GetRoom();
        // Room -1 stands for a guest that has no room.
        std::snprintf(text, sizeof text, "; %s state %d room %d at %.1f,%.1f", guestClip->GetName().c_str(),
                      int(guest->GetState()), room ? room->GetNumber() : -1, position.x, position.y);
        description += text;
    }
    return description;
}

THotelBot::TShift THotelBot::PlayStage(const TStagePlay& play)
{
    TShift shift;
    // The request is copied into the result before anything can fail, so even a shift that did not
    // start says which level, stage and seed it was for.
    shift.level = play.level;
    shift.stage = play.stage;
    shift.endless = play.endless;
    shift.seed = play.seed;
    THeadlessOptions options;
    options.folders = play.folders;
    options.level = play.level;
    options.stage = play.stage;
    options.endless = play.endless;
    options.seed = play.seed;
    options.loadResources = true;
    options.timeFrames = play.timeFrames;
    const auto run = THeadlessLevel::Start(options);
    const auto hotel = run ? std::dynamic_pointer_cast<THotelImpl>(run->GetGame()) : nullptr;
    if (!hotel)
        return shift;
    // This is set after the hotel has been found; an earlier return leaves the scores and times
    // below unfilled.
    shift.started = true;
    TOptions botOptions;
    // The level and the bot get the same seed, so one number settles the random choices of both.
    botOptions.seed = play.seed;
    botOptions.neglect = play.neglect;
    botOptions.trace = play.trace;
    THotelBot bot(*run, botOptions);
    // The limit is in simulated seconds: a level time of 180 with 60 extra seconds lets the bot
    // play up to 240. In endless mode Play stops serving at endlessSeconds, and the extra time is
    // what the shift has left to come to its end.
    const float limit = (play.endless ? botOptions.endlessSeconds : hotel->GetLevelTime()) + play.extraSeconds;
    const double start = CpuSeconds();
    // The processor time is taken around the play alone, so starting the level doesn't count. A
    // false result means the limit was reached before the summary showed.
    shift.ended = bot.PlayShift(limit);
    shift.cpuSeconds = CpuSeconds() - start;
    shift.simulated = run->GetTime();
    shift.frames = run->GetFrames();
    shift.updateSeconds = run->GetUpdateSeconds();
    shift.drawSeconds = run->GetDrawSeconds();
    shift.score = hotel->GetTotalPoints();
    shift.goal = static_cast<int>(hotel->GetGoalPoints());
    shift.expertGoal = static_cast<int>(hotel->GetExpertGoalPoints());
    shift.checkedOut = hotel->GetCheckedOutCount();
    shift.lost = hotel->GetLostCount();
    shift.endState = DescribeLevel(*hotel);
    shift.stats = bot.GetStats();
    return shift;
}

namespace {

// The entry of a folder whose name is the given one in any letter case (data made on Windows), or an empty path.
std::filesystem::path ChildOfAnyCase(const std::filesystem::path& folder, const std::string& lowerName)
{
    // The given name must already be in lower case, since only the entry's name is converted. With
    // several matches the first in directory order wins. A folder that can't be opened yields no
    // entries instead of an exception, because the error code is passed in.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (Nimbo::ToLowerUtf8(entry.path().filename().string()) == lowerName)
            return entry.path();
    }
    return {};
}

} // namespace

std::vector<int> THotelBot::ListLevels(const std::string& folder)
{
    std::vector<int> levels;
    std::error_code error;
    // The game's file layer finds names in any letter case, so the levels are looked for the same way.
    const std::filesystem::path properties = ChildOfAnyCase(folder, "properties");
    const std::filesystem::path levelFolder = properties.empty() ? properties : ChildOfAnyCase(properties, "level");
    if (levelFolder.empty())
        return levels;
    // The whole name must match with exactly two digits: level_07.xml gives 7, while level_7.xml
    // and level_07.xml.bak are passed over.
    const std::regex pattern("level_([0-9][0-9])\\.xml", std::regex::icase);
    for (const auto& entry : std::filesystem::directory_iterator(levelFolder, error)) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, match, pattern))
            levels.push_back(std::stoi(match[1].str()));
    }
    std::sort(levels.begin(), levels.end());
    // Where the file system tells letter cases apart, level_01.xml and LEVEL_01.XML can lie side
    // by side and give 1 twice. unique removes neighbouring duplicates, so the sort has to come
    // first.
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

std::vector<int> THotelBot::ListStages(const std::vector<std::string>& folders, int level)
{
    // The level's own configuration says which stage records it has: a level built without pictures reads them.
    THeadlessOptions options;
    options.folders = folders;
    options.level = level;
    const auto run = THeadlessLevel::Start(options);
    const auto hotel = run ? std::dynamic_pointer_cast<THotelImpl>(run->GetGame()) : nullptr;
    const auto config = hotel ? hotel->GetHotelConfig() : nullptr;
    std::vector<int> stages;
    // A level that can't be started, or has no configuration, gives an empty list rather than an
    // error.
    if (!config)
        return stages;
    // The endless stage has a record under the same naming, so the upper bound is included. Stage
    // 3 is looked up as "Level_03"; numbers without a record are skipped, so the list can have
    // gaps.
    for (int stage = 0; stage <= kEndlessStage; ++stage) {
        char key[16];
        std::snprintf(key, sizeof key, "Level_%02d", stage);
        if (config->GetLevelMap().count(key))
            stages.push_back(stage);
    }
    return stages;
}

THotelBot::THotelBot(THeadlessLevel& run, const TOptions& options)
    : m_run(run), m_options(options), m_random(options.seed)
{
    // A player who was asked about the tutorials and wants them.
    if (const auto app = run.GetApplication())
        if (const auto profiles = app->GetProfileManager())
            if (const auto profile = profiles->GetCurrentProfile())
                if (const auto game = profile->AsGameProfile())
                    game->SetTutorialAll(false, true);
}

void THotelBot::Trace(const char* format, ...)
{
    // Nothing is formatted while tracing is off, but the arguments have been evaluated by then.
    // That is why PlanErrand tests the option itself before it builds its long list of wishes.
    if (!m_options.trace)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The stamp is the simulated time of the run, so lines can be compared between runs at
    // different speeds.
    std::fprintf(stderr, "bot %7.2f: %s\n", double(m_run.GetTime()), text);
}

float THotelBot::Random(float low, float high)
{
    // The bot's chances are drawn from this one generator. An extra call anywhere shifts the
    // values that follow, and the same seed then leads to another shift.
    return std::uniform_real_distribution<float>(low, high)(m_random);
}

bool THotelBot::IsResultShown() const
{
    // The whole stack is searched, not just its top, so a summary with another screen over it
    // still counts as shown.
    for (const int number : m_run.GetMenuStack())
        if (number == ID_SUMMARY)
            return true;
    return false;
}

bool THotelBot::PlayShift(float seconds)
{
    const float end = m_run.GetTime() + seconds;
    // The summary is tested before the time, so a shift that ends right at the limit still counts
    // as ended. Act comes before Step, so its input is there for the frame that follows.
    while (!IsResultShown()) {
        if (m_run.GetTime() >= end)
            return false;
        Act();
        m_run.Step();
    }
    return true;
}

void THotelBot::Act()
{
    const auto hotel = std::dynamic_pointer_cast<THotelImpl>(m_run.GetGame());
    if (!hotel)
        return;
    // The counter m_lost serves the trace alone and isn't kept up while tracing is off; the
    // shift's result takes its number from the hotel.
    if (m_options.trace && hotel->GetLostCount() != m_lost) {
        m_lost = hotel->GetLostCount();
        Trace("a guest was lost (%d so far)", m_lost);
    }
    if (m_run.GetTime() < m_nextLook)
        return;
    // A reaction of 0.5 puts the next look 0.35 to 0.65 seconds ahead. The time is set before the
    // neglect below is drawn, so a neglected look costs a full interval instead of being retried
    // on the next frame.
    m_nextLook = m_run.GetTime() + m_options.reaction * Random(0.7f, 1.3f);
    // A neglect of 0.2 skips about one look in five. At 0 no random number is drawn.
    if (m_options.neglect > 0.0f && Random(0.0f, 1.0f) < m_options.neglect)
        return;
    const auto app = m_run.GetApplication();
    const auto menus = app ? app->GetMenuManager() : nullptr;
    // The dialog is checked before the hotel's state, so the bot shops whatever state the hotel is
    // in meanwhile.
    if (menus && menus->GetTopScreenId() == ID_UPGRADE_DIALOG) {
        Shop();
        return;
    }
    if (hotel->GetState() == kHotelPlaying)
        Play(*hotel);
}

void THotelBot::Play(THotelImpl& hotel)
{
    // While the tutorial claims the look, nothing else happens in it: no guest is dragged and no
    // errand planned, so the bot doesn't disturb the step.
    if (FollowTutorial(hotel))
        return;
    const auto app = m_run.GetApplication();
    const bool endless = app && app->IsEndlessMode();
    // A player of the endless shift tires at last and lets the guests go.
    if (endless && hotel.GetLevelClock() > m_options.endlessSeconds)
        return;
    // Dragging comes before the queue is looked at, because it needs the mouse and not the
    // player's walk. Arriving guests therefore get rooms while an errand is still under way.
    DragWaitingGuest(hotel);

    const auto queue = hotel.GetActions();
    if (queue && !queue->empty()) {
        // An errand far past any walk through the hotel is stuck: the queue is cleared and planned anew.
        if (m_errandStart >= 0.0f && m_run.GetTime() - m_errandStart > 45.0f) {
            m_run.Click(512, 10, 1);
            ++m_stats.clears;
            // A negative start switches the check off until PlanErrand queues something again, so
            // one stuck errand gets one clearing click and not one on each look.
            m_errandStart = -1.0f;
        }
        return;
    }
    // An empty queue alone isn't enough: the player may still be walking or busy with the last
    // action.
    if (!IsPlayerReady(hotel))
        return;
    // The shop comes before the next errand as soon as an upgrade can be paid for. The click ends
    // this look, and with the dialog on top Act calls Shop from then on.
    if (endless && hotel.CanAffordUpgrade())
        if (const auto shop = hotel.GetHotelScreen() ? hotel.GetHotelScreen()->FindButtonByName("ShopButton") : nullptr)
            if (shop->IsShown() && shop->GetWidget()) {
                const auto at = shop->GetWidget()->GetAbsolutePosition();
                ClickAt(at.x + shop->GetWidget()->GetWidth() / 2, at.y + shop->GetWidget()->GetHeight() / 2);
                return;
            }
    PlanErrand(hotel);
}

bool THotelBot::IsPlayerReady(THotelImpl& hotel) const
{
    const auto player = hotel.GetHotelPlayer();
    // FollowTutorial uses the same test before it clicks a button, so tutorial steps and ordinary
    // errands both wait until the player has finished.
    return player && !player->IsWalking() && player->GetAction() == 1 && !hotel.IsPlayerStopRequested();
}

void THotelBot::Shop()
{
    const auto app = m_run.GetApplication();
    const auto menus = app ? app->GetMenuManager() : nullptr;
    const auto dialog = menus ? std::dynamic_pointer_cast<TMenuUpgradeDialog>(menus->GetTopScreen()) : nullptr;
    if (!dialog)
        return;
    // One purchase per look, while any button still buys; then back to the shift. A click rebuilds the dialog's
    // list of buttons, so the walk goes over a copy of it.
    const auto buttons = dialog->GetUpgradeButtons();
    for (const auto& button : buttons) {
        const auto widget = button ? button->GetWidget() : nullptr;
        // The shop checks the buttons of the upgrades the points do not pay for; a click on one buys nothing.
        if (!widget || !button->IsShown() || !button->IsEnabled() || button->IsChecked())
            continue;
        const auto at = widget->GetAbsolutePosition();
        const int before = m_stats.upgrades;
        if (ClickAt(at.x + widget->GetWidth() / 2, at.y + widget->GetHeight() / 2))
            ++m_stats.upgrades;
        if (m_stats.upgrades != before && m_stats.upgrades < 64)
            return;
    }
    // With no button left that still buys, the way back to the hotel is taken in the same look.
    if (const auto back = dialog->FindButtonByName("BackButton"))
        if (const auto widget = back->GetWidget()) {
            const auto at = widget->GetAbsolutePosition();
            ClickAt(at.x + widget->GetWidth() / 2, at.y + widget->GetHeight() / 2);
        }
}

bool THotelBot::FollowTutorial(THotelImpl& hotel)
{
    const auto tutorial = hotel.GetTutorial();
    // False means that the tutorial makes no claim and Play goes on as usual; true ends the look
    // even if nothing was clicked.
    if (!tutorial || !tutorial->IsRunning() || tutorial->IsStepHidden())
        return false;
    const auto screen = hotel.GetHotelScreen();
    if (const auto next = screen ? screen->FindButtonByName("TutorialNextButton") : nullptr)
        if (next->IsShown() && next->GetWidget()) {
            const auto at = next->GetWidget()->GetAbsolutePosition();
            ClickAt(at.x + next->GetWidget()->GetWidth() / 2, at.y + next->GetWidget()->GetHeight() / 2);
            return true;
        }
    // The text after the prefix is used as the room's name: "CustomerToRoom03Def" drags a guest to
    // "Room03Def". One guest is tried per look, and since the look is claimed either way, a
    // refused drag is tried again on the next.
    const std::string action = tutorial->GetCurrentAction();
    const std::string drag = "CustomerTo";
    if (action.compare(0, drag.size(), drag) == 0) {
        for (const auto& guest : hotel.GetCustomers())
            if (guest && guest->GetState() == ARRIVAL && !guest->GetRoom() && !guest->IsWalking()) {
                DragGuestTo(hotel, guest, action.substr(drag.size()));
                break;
            }
        return true;
    }
    // A step that names a level button gets its click when nothing is queued and the player is
    // ready. Without that wait each look would click again before the first click was carried out.
    if (hotel.GetLevelButtons().count(action)) {
        const auto queue = hotel.GetActions();
        if (queue && queue->empty() && IsPlayerReady(hotel))
            ClickButton(hotel, action);
        return true;
    }
    // Steps that wait for guests or wishes, or that the ordinary play serves.
    return action.empty() || action == "SpawnCustomer" || action == "ShowRequest";
}

std::shared_ptr<THotelRoom> THotelBot::ChooseRoom(THotelImpl& hotel, const THotelCustomer& guest) const
{
    std::shared_ptr<THotelRoom> best;
    // Starting at -1 lets a room with score 0 be taken when there is nothing better.
    int bestScore = -1;
    for (const auto& entry : hotel.GetRooms()) {
        const auto& room = entry.second;
        if (!room || room->GetOccupant() || room->IsTrapDenyVisible() || room->GetCapacity() < guest.GetOccupancy())
            continue;
        // DragWaitingGuest passes this same name on as the drop target, so a room without a button
        // in this level is no choice.
        if (!hotel.GetLevelButtons().count(RoomDef(entry.first)))
            continue;
        // A room of the guest's colour pays, flowers cheer the guest up; the smallest room that fits keeps the big
        // ones for the big guests.
        int score = 0;
        // The weights rank the reasons: colour with 4 beats flowers and an exact fit together,
        // which make 3. Equal scores go to the room that comes first in the hotel's map, as only a
        // higher score replaces the best.
        if (room->GetColorKind() == guest.GetColor())
            score += 4;
        if (room->HasFlowers())
            score += 2;
        if (room->GetCapacity() == guest.GetOccupancy())
            score += 1;
        if (score > bestScore) {
            best = room;
            bestScore = score;
        }
    }
    return best;
}

bool THotelBot::DragWaitingGuest(THotelImpl& hotel)
{
    if (hotel.GetDraggedCustomer())
        return false;
    // The guest who has waited longest comes first: the receptions fill from the front.
    for (const auto& guest : hotel.GetCustomers()) {
        if (!guest || guest->GetState() != ARRIVAL || guest->GetRoom() || guest->IsWalking())
            continue;
        const auto room = ChooseRoom(hotel, *guest);
        // A guest no free room fits doesn't hold up those behind it, for instance a large party
        // while only small rooms are empty.
        if (!room)
            continue;
        // One drag is tried per call, and a refused one ends the look's dragging too.
        return DragGuestTo(hotel, guest, RoomDef(room->GetNumber()));
    }
    return false;
}

bool THotelBot::DragGuestTo(THotelImpl& hotel, const std::shared_ptr<THotelCustomer>& guest, const std::string& roomDef)
{
    const auto scene = LevelScene(hotel);
    const auto clip = guest->GetClip();
    if (!scene || !clip)
        return false;
    const auto variable = scene->GetVariables().find(roomDef);
    if (variable == scene->GetVariables().end() || !variable->second)
        return false;
    std::string dropName;
    int width = 0, height = 0;
    // Without a "clip" entry the name falls back to the first six characters, so "Room07Def" drops
    // on the clip "Room07". Without a size the target is the corner of the clip, otherwise its
    // middle.
    variable->second->GetString("clip", dropName, roomDef.substr(0, 6));
    variable->second->GetInt("width", width, 0);
    variable->second->GetInt("height", height, 0);
    const auto drop = scene->FindClip("_root." + dropName);
    if (!drop)
        return false;
    const auto at = clip->GetWorldPosition();
    int x = 0, y = 0;
    // The guest's own hit test picks the grab point, since a clip's position need not lie on its
    // visible shape.
    if (!FindPoint(
            at.x, at.y - 40.0f, 40, 80, [&](int px, int py) { return guest->HitTest(px, py); }, x, y))
        return false;
    const auto corner = drop->GetWorldPosition();
    const int toX = static_cast<int>(corner.x) + width / 2;
    const int toY = static_cast<int>(corner.y) + height / 2;
    m_run.Move(x, y);
    m_run.Press(x, y);
    // The press may have picked up nobody, or another guest standing in front. The button is then
    // released on the same spot, so that no drag is left open for the next look.
    if (hotel.GetDraggedCustomer() != guest) {
        m_run.Release(x, y);
        return false;
    }
    m_run.Move((x + toX) / 2, (y + toY) / 2);
    m_run.Move(toX, toY);
    m_run.Release(toX, toY);
    // Refused drags are counted as well. Whether the drop worked is read from the guest's room
    // directly after the release.
    ++m_stats.drags;
    Trace("%s dragged to %s: %s", clip->GetName().c_str(), roomDef.c_str(),
          guest->GetRoom() ? "checked in" : "refused");
    return guest->GetRoom() != nullptr;
}

bool THotelBot::ClickAt(int x, int y)
{
    Trace("click at %d,%d", x, y);
    m_run.Click(x, y);
    ++m_stats.clicks;
    // True says that a click was sent, not that the game did something with it. PlanErrand
    // therefore judges success by the length of the queue.
    return true;
}

bool THotelBot::ClickButton(THotelImpl& hotel, const std::string& name)
{
    const auto found = hotel.GetLevelButtons().find(name);
    if (found == hotel.GetLevelButtons().end() || !found->second)
        return false;
    const auto widget = found->second->GetWidget();
    const auto app = m_run.GetApplication();
    const auto widgets = app ? app->GetWidgetManager() : nullptr;
    if (!widget || !widgets)
        return false;
    const auto at = widget->GetAbsolutePosition();
    // A widget without a size still gets a box of one pixel, which leaves its corner as the one
    // point to test.
    const int w = std::max(1, widget->GetWidth());
    const int h = std::max(1, widget->GetHeight());
    // Queue icons stand over the buttons they were clicked on; a click on one would toggle it.
    std::vector<std::pair<Nimbo::NimboVector2, Nimbo::NimboVector2>> icons;
    if (const auto queue = hotel.GetActions())
        for (const auto& action : *queue)
            if (action && action->icon) {
                const auto corner = action->icon->GetWorldPosition();
                // The area an icon covers is taken as 40 by 40 from its position.
                icons.push_back({corner, corner + Nimbo::NimboVector2(40.0f, 40.0f)});
            }
    int x = 0, y = 0;
    const bool found_point = FindPoint(
        float(at.x + w / 2), float(at.y + h / 2), w / 2, h / 2,
        [&](int px, int py) {
            for (const auto& icon : icons)
                if (px >= icon.first.x && py >= icon.first.y && px <= icon.second.x && py <= icon.second.y)
                    return false;
            // The point must belong to this very widget as the widget manager sees it, so a click
            // can't end on something lying over the button. If icons or other widgets cover all
            // tested points, no click is sent and the result is false.
            int lx = 0, ly = 0;
            return widgets->GetWidgetAt(px, py, lx, ly) == widget.get();
        },
        x, y);
    if (!found_point)
        return false;
    Trace("click on %s", name.c_str());
    return ClickAt(x, y);
}

bool THotelBot::ClickRoom(THotelImpl& hotel, int number)
{
    return ClickButton(hotel, RoomDef(number));
}

void THotelBot::PlanErrand(THotelImpl& hotel)
{
    const auto player = hotel.GetHotelPlayer();
    if (!player)
        return;
    const auto queue = hotel.GetActions();
    // The queue's length before planning is the yardstick for the steps below: a later step runs
    // only while the length is unchanged, so one look plans one kind of errand. Without a queue
    // neither the wishes nor the fetching ahead are reached.
    const std::size_t before = queue ? queue->size() : 0;
    const auto jobs = VisibleJobs(hotel);
    if (m_options.trace) {
        std::string seen;
        for (const auto& job : jobs) {
            char text[64];
            std::snprintf(text, sizeof text, " room %d kind %d (%.1f s)", job.room->GetNumber(), job.kind,
                          double(job.urgency));
            seen += text;
        }
        Trace("planning; wishes:%s", seen.c_str());
    }
    const auto carried = CarriedItems(*player);
    // This is a running count: the laundry and the fetching ahead lower it with each piece they
    // plan to pick up.
    int free = FreeSlots(*player);
    const bool hasLaundryJobs =
        std::any_of(jobs.begin(), jobs.end(), [](const TJob& job) { return IsLaundry(job.kind); });
    const bool carriesLaundry =
        std::any_of(carried.begin(), carried.end(), [](const auto& item) { return IsLaundry(item->GetKind()); });

    // What the player carries for a waiting guest goes there first, the most urgent guest first.
    std::vector<int> deliveries;
    // Each matched item leaves this list, so it can't be promised twice. With one drink in hand
    // and two guests who want a drink, the more urgent one gets it and the other waits for a later
    // errand.
    std::vector<std::shared_ptr<TItem>> left = carried;
    for (const auto& job : jobs) {
        // A suitcase or a cat belongs to one guest and must be that very item; for other kinds any
        // piece of the kind will do. Laundry is excluded, since carried washing goes to the
        // laundry and not to a room.
        const bool exact = job.kind == kLuggage || job.kind == kCat;
        auto item = std::find_if(left.begin(), left.end(), [&](const std::shared_ptr<TItem>& each) {
            return exact ? each == job.request->GetItem() : each->GetKind() == job.kind && !IsLaundry(job.kind);
        });
        if (item == left.end())
            continue;
        left.erase(item);
        deliveries.push_back(job.room->GetNumber());
    }
    // Deliveries fill the errand by themselves; new items are fetched once nothing in hand is
    // wanted at the moment.
    if (!deliveries.empty()) {
        for (const int number : deliveries)
            ClickRoom(hotel, number);
    } else if (carriesLaundry && (free == 0 || !hasLaundryJobs)) {
        ClickButton(hotel, "LaundryDef");
    } else if (free == 0 && std::any_of(left.begin(), left.end(), [&](const std::shared_ptr<TItem>& item) {
                   return !IsLuggageOfGuestInRoom(hotel, item);
               })) {
        // The hands are full of what nobody wants any more (luggage fetched ahead waits for its guest).
        ClickButton(hotel, "TrashDef");
    } else {
        // Traps block whole floors: they go first.
        for (const auto& trap : hotel.GetTraps()) {
            // A trap that is already targeted or about to go needs no second click. One trap is
            // taken per errand; one whose shape can't be hit is passed over for the next.
            if (!trap || trap->IsTargeted() || trap->IsRemovalPending() || !trap->IsAnimating())
                continue;
            const auto clip = trap->GetTrapClip();
            if (!clip)
                continue;
            const auto at = clip->GetWorldPosition();
            int x = 0, y = 0;
            if (FindPoint(
                    at.x, at.y - 20.0f, 60, 60, [&](int px, int py) { return trap->HitTest(px, py); }, x, y)) {
                ClickAt(x, y);
                break;
            }
        }
        // Each branch below either sends its clicks and leaves the loop, or goes on to the next
        // wish when this one can't be served now.
        if (queue && queue->size() == before)
            for (const auto& job : Prioritise(jobs, hotel.GetComboKind())) {
                // Traps were dealt with above by clicking the trap itself, so the wish they cause
                // needs no errand of its own.
                if (job.kind == kTrap)
                    continue;
                // With two free slots and three washing wishes, two rooms are clicked and the
                // third waits for a later errand. A room whose click fails uses up no slot.
                if (IsLaundry(job.kind)) {
                    if (free == 0)
                        continue;
                    // Every washing the hands can hold, then the laundry.
                    for (const auto& other : jobs)
                        if (IsLaundry(other.kind) && free > 0 && ClickRoom(hotel, other.room->GetNumber()))
                            --free;
                    ClickButton(hotel, "LaundryDef");
                    break;
                }
                if (ServedAtRoom(job.kind)) {
                    // Check-outs one after the other run a combo.
                    ClickRoom(hotel, job.room->GetNumber());
                    for (const auto& other : jobs)
                        if (job.kind == kCash && other.kind == kCash && other.guest != job.guest)
                            ClickRoom(hotel, other.room->GetNumber());
                    break;
                }
                const std::string counter = CounterFor(job.kind);
                if (!counter.empty()) {
                    if (free == 0 || !hotel.GetLevelButtons().count(counter))
                        continue;
                    // Every wish of this kind that the hands can hold: the combo pays each one more.
                    std::vector<int> rooms;
                    for (const auto& other : jobs)
                        if (other.kind == job.kind && static_cast<int>(rooms.size()) < free)
                            rooms.push_back(other.room->GetNumber());
                    // The counter is clicked once per piece before the first room, so the queue
                    // holds all the pick-ups and then the deliveries: two free slots and three
                    // drink wishes give two counter clicks and two rooms. ClickButton finds a spot
                    // beside the icon of the click before.
                    for (std::size_t i = 0; i < rooms.size(); ++i)
                        ClickButton(hotel, counter);
                    for (const int number : rooms)
                        ClickRoom(hotel, number);
                    break;
                }
                if (job.kind == kLuggage) {
                    const auto luggage = job.guest->GetLuggage();
                    const auto slot = job.guest->GetLuggageSlot();
                    // These tests pass over the wish instead of ending the loop, so a suitcase
                    // that can't be fetched doesn't block the wishes ranked after it.
                    if (free == 0 || !luggage || !slot || !slot->slotClip || luggage->CountFree() == 0)
                        continue;
                    const auto at = slot->slotClip->GetWorldPosition();
                    int x = 0, y = 0;
                    if (!FindPoint(
                            at.x + 20.0f, at.y + 20.0f, 40, 40,
                            [&](int px, int py) { return luggage->HitTest(px, py); }, x, y))
                        continue;
                    // One piece per errand: the queue icon of the first click stands over the suitcases, and a
                    // second click there would take the first back.
                    ClickAt(x, y);
                    ClickRoom(hotel, job.room->GetNumber());
                    break;
                }
                if (job.kind == kCat) {
                    const auto cat = job.guest->GetCat();
                    // A carried cat is a matter for the deliveries above, and one that is still
                    // walking is left for a later look.
                    if (!cat || cat->IsCarried() || cat->IsWalking() || free == 0)
                        continue;
                    const auto clip = cat->GetClip();
                    if (!clip)
                        continue;
                    const auto at = clip->GetWorldPosition();
                    int x = 0, y = 0;
                    if (!FindPoint(
                            at.x, at.y - 20.0f, 40, 50, [&](int px, int py) { return cat->HitTest(px, py); }, x, y))
                        continue;
                    ClickAt(x, y);
                    ClickRoom(hotel, job.room->GetNumber());
                    break;
                }
                // The sleepwalker itself is clicked on the floor, not its room, and only while the
                // guest is in the SPECIAL state.
                if (job.kind == kSleepwalk) {
                    const auto clip = job.guest->GetClip();
                    if (!clip || job.guest->GetState() != SPECIAL)
                        continue;
                    const auto at = clip->GetWorldPosition();
                    int x = 0, y = 0;
                    if (!FindPoint(
                            at.x, at.y - 40.0f, 40, 80, [&](int px, int py) { return job.guest->HitTest(px, py); }, x,
                            y))
                        continue;
                    ClickAt(x, y);
                    break;
                }
                // The disturbed guest's own room is of no use here, so the click goes to the
                // howler on the same floor. If none is found, the next wish gets its turn.
                if (job.kind == kRockoAnnoy) {
                    if (const auto howler = HowlingRoomOnFloor(hotel, job.room->GetFloor())) {
                        ClickRoom(hotel, howler->GetNumber());
                        break;
                    }
                    continue;
                }
            }
    }
    // With nothing else to do the suitcases of guests on their way up are fetched ahead, to be handed over as soon
    // as their guests ask.
    if (queue && queue->size() == before && free > 0)
        for (const auto& guest : hotel.GetCustomers()) {
            const auto luggage = guest ? guest->GetLuggage() : nullptr;
            const auto slot = guest ? guest->GetLuggageSlot() : nullptr;
            if (!luggage || !slot || !slot->slotClip || !guest->GetRoom() || luggage->CountFree() == 0)
                continue;
            const auto at = slot->slotClip->GetWorldPosition();
            int x = 0, y = 0;
            if (!FindPoint(
                    at.x + 20.0f, at.y + 20.0f, 40, 40, [&](int px, int py) { return luggage->HitTest(px, py); }, x, y))
                continue;
            // One piece per guest: a second click would hit the first one's queue icon.
            ClickAt(x, y);
            // The loop starts with at least one free slot, so the count reaches 0 exactly when the
            // hands would be full. IsLuggageOfGuestInRoom later keeps these suitcases from being
            // thrown away.
            if (--free == 0)
                break;
        }
    // An errand counts if the clicks changed the queue, and its start begins the 45 seconds that
    // Play allows. If nothing was queued, the next look plans afresh.
    if (queue && queue->size() != before) {
        ++m_stats.errands;
        m_errandStart = m_run.GetTime();
    }
}

} // namespace Murkwell
