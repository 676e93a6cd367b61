#pragma once
// Constant data of the games, built before the entry function runs and read-only afterwards: the request types, the
// hotel's point values, two point-text colours and the texts that name record kinds in the level scenes.

#include "Renderer/Color.h"

#include <string>
#include <vector>

struct TRequestType
{
    int kind;
    int category;
    std::string name;
};

// In the games' own order, not sorted by kind: every kind 0..24 once, every name once.
extern const std::vector<TRequestType> RequestTypeTable;

// The first row of that kind, or null.
const TRequestType* FindRequestTypeById(int kind);
// On an exact (case-sensitive) hit stores the row's kind and answers true; a miss leaves the kind untouched.
bool FindRequestTypeByName(int& kind, const std::string& name);

// The hotel's point values are all derived from the base value at start-up, so one number rescales them.
extern int g_BasePoints;
extern const int g_DoublePoints;
extern const int g_FivefoldPoints;
extern const int g_PatienceBonus;
extern const int g_FastServiceBonus;
extern const int g_ColorMatchBonus;
extern const int g_LostPoints;

// The fast-service point text and a room-service point text.
extern const Nimbo::Color g_OrangeColor;
extern const Nimbo::Color g_GreenColor;

// Record kinds the games' configuration factories recognise in variable names.
extern const char* const kVisitorKind;
extern const char* const kItemKind;
extern const char* const kClientKind;
extern const char* const kHucksterKind;
extern const char* const kGrannyKind;
extern const char* const kCatKind;
// Characters take every child clip whose name begins with this as an animation.
extern const char* const kAnimPrefix;
