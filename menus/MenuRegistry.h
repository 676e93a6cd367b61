#pragma once
// The one table of every screen the menu manager can open: number, name, layout scene, behaviour flags and the
// factory that makes the screen. Nothing outside this table knows the screen classes' factories.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class TMenuBase;

using MenuFactory =
    std::function<std::shared_ptr<TMenuBase>(const std::shared_ptr<TApplication>& app, const std::string& layout)>;

struct MenuInfo
{
    std::int32_t number = 0;
    std::string name;
    std::string layoutPath;
    // A switch to this game screen first plays the level's cut-scene.
    bool playCutsceneFirst = false;
    // Never reused from the menu stack; removed whenever another screen is switched to above it.
    bool transient = false;
    // As a dialog it deactivates every entry beneath it.
    bool modal = false;
    MenuFactory factory;
};

class TMenuRegistry
{
public:
    // Built on the first call with the menu rows and the game modes of the game package current then.
    static TMenuRegistry& Instance();

    // The flags word: 1 cut-scene first, 2 transient, 4 modal; other bits are ignored.
    static void Add(TMenuRegistry& registry, std::int32_t number, const std::string& name,
                    const std::string& layoutPath, std::int32_t flags, MenuFactory factory);

    // The first row in insertion order; empty when there is none.
    const MenuInfo* FindById(std::int32_t number) const;
    // Exact, case-sensitive.
    const MenuInfo* FindByName(const std::string& name) const;
    bool IsTransient(std::int32_t number) const;
    // A row whose name ends in "_GAME".
    bool IsGameScreen(std::int32_t number) const;
    // The row's name, or empty for a number without a row (pseudo targets included).
    std::string NameOf(std::int32_t number) const;

    const std::vector<MenuInfo>& GetRows() const { return m_rows; }

private:
    TMenuRegistry() = default;
    void Build();

    std::vector<MenuInfo> m_rows;
};
