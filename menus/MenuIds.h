/*
 * Numbers the targets that menu code passes around as plain integers: negative values are requests
 * or "none", values from zero up are screens.
 */
#pragma once
// Screen numbers of the menu registry and the pseudo targets the menu manager interprets.

enum EMenuId : int
{
    ID_CLOSE = -4,
    ID_NEXT = -3,
    ID_BACK = -2,
    ID_NONE = -1,
    ID_MAIN = 0,
    ID_CHOOSE_PROFILE = 1,
    ID_SETTINGS_DIALOG = 2,
    ID_EXIT_DIALOG = 3,
    ID_IN_GAME = 4,
    ID_BREIFING = 5,
    ID_SUMMARY = 6,
    ID_SELECT_LEVEL = 7,
    ID_CREDITS = 8,
    ID_CREATE_PROFILE = 9,
    ID_CUTSCENE = 11,
    ID_CONFIRM_DIALOG = 12,
    ID_UPGRADE_DIALOG = 13,
    ID_INTRO = 14,
    ID_LOADING = 15,
    ID_SKIP_TUTORIAL_DIALOG = 16,
    ID_CHOOSE_DIFFICULTY_DIALOG = 17,
    ID_TRY_EXPERT_MODE_DIALOG = 18,
    ID_REPORT_PROFILE_CORRUPTION_DIALOG = 19,
    ID_CONFIRM_RESET_PROFILE_DIALOG = 20,
    ID_WANT_SEQUEL_DIALOG = 21,
    ID_SIGN_IN = 22,
    // The game screens start at 65536, far above the menu numbers, so new menus can be added
    // without a clash.
    ID_BOARDING_HOUSE_GAME = 0x10000,
    ID_HOTEL_GAME = 0x10001,
};
