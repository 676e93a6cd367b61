#include "app/GameTables.h"

const std::vector<TRequestType> RequestTypeTable = {
    {0, 2, "Luggage"},     {3, 2, "Food"},        {1, 2, "Potion"},          {2, 2, "Drink"},     {4, 2, "Book"},
    {9, 1, "Laundry"},     {5, 4, "Cash"},        {10, 1, "LaundrySpecial"}, {6, 2, "Gift"},      {7, 2, "Perfume"},
    {8, 2, "Charm"},       {11, 0, "Reception"},  {12, 0, "Trap"},           {13, 0, "IgorMess"}, {14, 0, "IgorPool"},
    {15, 2, "Cat"},        {16, 0, "Granny"},     {17, 0, "GrannyAnnoy"},    {18, 4, "WakeUp"},   {19, 4, "Rocko"},
    {20, 0, "RockoAnnoy"}, {21, 0, "DevilAnnoy"}, {22, 4, "Yeti"},           {23, 4, "Flasher"},  {24, 0, "Sleepwalk"},
};

const TRequestType* FindRequestTypeById(int kind)
{
    for (const auto& row : RequestTypeTable)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

bool FindRequestTypeByName(int& kind, const std::string& name)
{
    for (const auto& row : RequestTypeTable)
        if (row.name == name) {
            kind = row.kind;
            return true;
        }
    return false;
}

// Dynamic initialisation in this one unit runs in declaration order, so the derived values see the base.
int g_BasePoints = 10;
const int g_DoublePoints = g_BasePoints * 2;
const int g_FivefoldPoints = g_BasePoints * 5;
const int g_PatienceBonus = g_BasePoints;
const int g_FastServiceBonus = g_BasePoints * 2;
const int g_ColorMatchBonus = g_BasePoints * 2;
const int g_LostPoints = g_BasePoints * -10;

const Nimbo::Color g_OrangeColor(255, 128, 0, 255);
const Nimbo::Color g_GreenColor(0, 255, 0, 255);

const char* const kVisitorKind = "Visitor";
const char* const kItemKind = "Item";
const char* const kClientKind = "Client";
const char* const kHucksterKind = "Huckster";
const char* const kGrannyKind = "Granny";
const char* const kCatKind = "Cat";
const char* const kAnimPrefix = "Anim";
