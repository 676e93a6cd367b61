// The configuration records of a level scene: every struct of a "variables" section read as each record kind of
// both games (upgrade levels, stage arrivals, customer requests, room numbers, hotel and boarding-house fields), and
// the level arithmetic and speed factors run over what loaded.
#include "FuzzSupport.h"

#include "app/BoardingHouseConfig.h"
#include "app/HotelConfig.h"
#include "engine/content/Scene.h"
#include "engine/content/SceneVariables.h"
#include "engine/core/XMLParser.h"

namespace {

void Exercise(TUpgradeConfig& record)
{
    record.ResetLevel();
    for (int level = -1; level <= record.GetLevelCount(); ++level) {
        record.SetLevel(level);
        record.GetNextUpgradeCost();
        record.GetCurrentUpgrade();
        if (auto* character = dynamic_cast<TCharacterConfig*>(&record))
            character->GetEffectiveSpeed();
        if (auto* elevator = dynamic_cast<TElevatorConfig*>(&record))
            elevator->GetEffectiveLiftSpeed();
    }
    record.ApplyUpgrades(nullptr);
    record.IsAvailableInScene(nullptr);
}

template <class Record> void Read(const std::shared_ptr<Nimbo::Variable>& variable)
{
    Record record;
    if (!record.Load(variable))
        return;
    if constexpr (std::is_base_of_v<TUpgradeConfig, Record>)
        Exercise(record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("level.xml", data, size);
    auto scene = Nimbo::Scene::Create();
    Nimbo::XMLParser parser;
    if (!parser.OpenFile("level.xml"))
        return 0;
    Nimbo::XMLToken token;
    try {
        while (parser.NextToken(token))
            if (token.GetKind() == Nimbo::XMLToken::kStart && token.NameIs("variables"))
                Nimbo::ReadVariables(parser, *scene, nullptr);
    } catch (const Nimbo::Scene::xSceneException&) {
        return 0;
    }
    for (const auto& entry : scene->GetVariables()) {
        const auto& variable = entry.second;
        Read<TLevelConfig>(variable);
        Read<TElevatorConfig>(variable);
        Read<TItemConfig>(variable);
        Read<TRoomConfig>(variable);
        Read<THotelRoomConfig>(variable);
        Read<THotelCustomerConfig>(variable);
        Read<THotelGrannyIntruderConfig>(variable);
        Read<THotelCatIntruderConfig>(variable);
        Read<TBoardingHouseItemConfig>(variable);
        Read<TBoardingHouseVisitorConfig>(variable);
    }
    return 0;
}
