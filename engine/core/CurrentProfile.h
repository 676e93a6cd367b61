#pragma once
// The process-wide current player profile and the operations that select, create, delete and save profiles
// through the configuration service. Main thread only.

#include <memory>
#include <string>

namespace Nimbo {

class PlayerProfile;

std::shared_ptr<PlayerProfile> GetCurrentProfile();
// Makes the profile (or none) current and tells the application.
void SetCurrentProfile(std::shared_ptr<PlayerProfile> profile);
// Loads the listed profile of that display name and makes it current; false when it cannot be loaded.
bool SelectProfile(const std::wstring& name);
bool CreateAndSelectProfile(const std::wstring& name);
// Removes the profile's files (".xml" and ".locsave"). When it is the current profile, it stops being current and
// is no longer remembered as the last one used, so no later save writes it back.
bool DeleteProfileFiles(const std::wstring& name);
// Saves the global settings first, then the current profile with the player's volumes and cursor choice.
bool SaveCurrentProfile();

} // namespace Nimbo
