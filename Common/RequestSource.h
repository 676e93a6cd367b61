#pragma once
// Whatever raises requests (the characters of a level). A request keeps a weak link to its source.

class TRequestSource
{
public:
    virtual ~TRequestSource() = default;
};
