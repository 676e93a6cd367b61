#pragma once
// A thing the player character carries and hands over to serve a request: its request type (kind, name,
// category bits), the points the level gives for it, the clips that draw it carried and inside a request bubble,
// and what it came from. Items are compared by identity.

#include <memory>
#include <string>

class IGame;
class TItemSource;
class TLuggage;
namespace Nimbo {
class Clip;
}

class TItem
{
public:
    // Points a request type earns unless the level names another value.
    static constexpr int kDefaultPoints = 100;

    TItem() = default;
    TItem(const TItem&) = delete;
    TItem& operator=(const TItem&) = delete;
    virtual ~TItem() = default;

    // The item was handed over.
    virtual void OnServed() {}
    // The holder let go of the item without serving it.
    virtual void OnReleased() {}
    // Stores everything. A given clip is used as it is; a missing one becomes a copy of the level library's
    // "_library.Items.<name>.Item" (or ".Request"), and stays empty when the library has none.
    virtual bool BuildClips(const std::shared_ptr<TItem>& self, const std::shared_ptr<IGame>& game,
                            const std::shared_ptr<TItemSource>& source, const std::string& name, int kind,
                            unsigned category, int points, const std::shared_ptr<Nimbo::Clip>& itemClip,
                            const std::shared_ptr<Nimbo::Clip>& requestClip);

    const std::string& GetName() const { return m_name; }
    int GetKind() const { return m_kind; }
    unsigned GetCategory() const { return m_category; }
    int GetPoints() const { return m_points; }
    const std::shared_ptr<Nimbo::Clip>& GetItemClip() const { return m_itemClip; }
    const std::shared_ptr<Nimbo::Clip>& GetRequestClip() const { return m_requestClip; }
    std::shared_ptr<TItemSource> GetSource() const { return m_source.lock(); }
    // The source when it is a luggage that still exists.
    std::shared_ptr<TLuggage> GetLuggageSource() const;
    std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }
    std::shared_ptr<TItem> GetSelf() const { return m_self.lock(); }

protected:
    // A copy of the level library's clip "_library.Items.<name>.<part>"; empty without a scene or such a clip.
    std::shared_ptr<Nimbo::Clip> CopyLibraryClip(const std::string& name, const std::string& part) const;

private:
    std::weak_ptr<TItem> m_self;
    std::weak_ptr<IGame> m_game;
    std::string m_name;
    int m_kind = 0;
    unsigned m_category = 0;
    std::shared_ptr<Nimbo::Clip> m_itemClip;
    std::shared_ptr<Nimbo::Clip> m_requestClip;
    int m_points = kDefaultPoints;
    std::weak_ptr<TItemSource> m_source;
};
