#pragma once
// The application's trophy list: where the player's profile reports the moments trophies would watch. This package
// has no trophies, so the notifications reach nobody; a game with trophies fills the list without changing the
// callers.

class TTrophyManager
{
public:
    virtual ~TTrophyManager() = default;

    void NotifySessionStart() {}
    void NotifyProfileSaved() {}
};
