#pragma once
// The application's trophy list: where the player's profile reports the moments trophies would watch. This package
// has no trophies: the description file is read at start-up and given no meaning, so the list stays empty and the
// notifications reach nobody. A game with trophies fills the list without changing the callers.

#include <functional>
#include <memory>
#include <vector>

class TApplication;
class TTrophyManager;

// One trophy: told when the player's profile starts a session, and when it is saved or its session ends.
class TTrophy
{
public:
    virtual ~TTrophy() = default;
    virtual void OnSessionStart() = 0;
    virtual void OnProfileSaved() = 0;
};

class TTrophyManager
{
public:
    using Lookup = std::function<int()>;
    using Factory = std::function<std::shared_ptr<TTrophy>(const std::shared_ptr<TTrophyManager>&,
                                                           const std::shared_ptr<TApplication>&)>;

    // Never fails: a missing description file only leaves the list empty.
    static std::shared_ptr<TTrophyManager> Create(const std::weak_ptr<TApplication>& application, Lookup lookup,
                                                  Factory factory);
    virtual ~TTrophyManager();

    bool Init(const std::shared_ptr<TTrophyManager>& self, const std::weak_ptr<TApplication>& application,
              Lookup lookup, Factory factory);

    void NotifySessionStart();
    void NotifyProfileSaved();

    const std::vector<std::shared_ptr<TTrophy>>& GetTrophies() const { return m_trophies; }

private:
    std::weak_ptr<TTrophyManager> m_self;
    std::weak_ptr<TApplication> m_application;
    Lookup m_lookup;
    Factory m_factory;
    std::vector<std::shared_ptr<TTrophy>> m_trophies;
};
