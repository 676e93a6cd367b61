#pragma once
// The record of one game package: what game.ini selects and what the game reads about itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NimboAppBase;
class TApplication;
class TProfile;
namespace Nimbo {
class Widget;
}

struct TextGroup
{
    std::string name;
    // Bit set telling the text loader which variants of the group's file exist.
    std::int32_t number = 0;
};

using ScreenFactory =
    std::function<std::shared_ptr<Nimbo::Widget>(const std::shared_ptr<NimboAppBase>& app, const std::string& layout)>;
// Makes the game's profile object for the store entry of that id.
using ProfileFactory =
    std::function<std::shared_ptr<TProfile>(const std::weak_ptr<TApplication>& application, const std::wstring& id)>;

struct GameMode
{
    std::int32_t screenNumber = 0;
    std::string screenName;
    std::string layoutPath;
    // 1: play the level's cut-scene first, 2: transient.
    std::int32_t flags = 0;
    ScreenFactory factory;
};

struct GameDescriptor
{
    std::string title;
    std::string displayTitle;
    std::string publisher;
    std::string dataFolder;
    std::string versionText;
    std::int32_t packageNumber = 0;
    std::string localisationFolder;
    std::vector<TextGroup> textGroups;
    std::vector<GameMode> gameModes;
    std::int32_t mainGameScreen = 0;
    std::int32_t profileNameLength = 0;
    bool unnamedFlag1 = false;
    ProfileFactory profileFactory;
    bool escapeEnabled = false;
    bool confirmExit = false;
    const char* iconPath = nullptr;
    bool unnamedFlag2 = false;
    bool unnamedFlag3 = false;
    bool unnamedFlag4 = false;
    std::string extraVersionText;

    static void AddTextGroup(GameDescriptor& descriptor, const std::string& name, std::int32_t number);
    static void AddGameMode(GameDescriptor& descriptor, std::int32_t screenNumber, const std::string& screenName,
                            const std::string& layoutPath, std::int32_t flags, ScreenFactory factory);
};
