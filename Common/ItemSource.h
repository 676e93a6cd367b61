#pragma once
// Whatever items come from: requests, a guest's luggage, an intruder that spoils items. Items keep a weak link to
// their source.

class TItemSource
{
public:
    virtual ~TItemSource() = default;
};
