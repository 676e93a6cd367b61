#pragma once
// The players' profiles of the game package: lists the engine store's entries of the current profile kind with
// their summaries, keeps one open as the current profile, and keeps the store's current entry in step with it.
// Never deletes a file the player did not ask to delete.

#include "engine/core/GameDescriptor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class TProfile;
class TProfileInfo;

class TProfileManager
{
public:
    using SignInCallback = std::function<void(bool success, const std::shared_ptr<TProfile>& profile)>;

    static std::shared_ptr<TProfileManager> Create(const ProfileFactory& factory,
                                                   const std::weak_ptr<TApplication>& application);
    virtual ~TProfileManager();
    virtual void Init(const std::weak_ptr<TProfileManager>& self, const std::weak_ptr<TApplication>& application,
                      const ProfileFactory& factory);

    int GetProfileCount() const { return static_cast<int>(m_summaries.size()); }
    std::shared_ptr<TProfileInfo> GetProfileInfo(int index) const;
    std::shared_ptr<TProfile> GetCurrentProfile() const { return m_current; }
    ProfileFactory GetProfileFactory() const { return m_factory; }
    // 1 while touch input is active, else 0; only profiles made under the current kind are listed.
    static int GetProfileKind();
    // The platform kind the menus ask for: 1 while touch input is active, else 0 (2, a platform with an account
    // service, is never reported here).
    static int GetPlatformAccountState() { return GetProfileKind(); }
    std::shared_ptr<TProfileInfo> FindProfileInfoByName(const std::wstring& id) const;
    // Store entries left out of the last list because they could not be read; their files are kept.
    const std::vector<std::wstring>& GetUnreadableNames() const { return m_unreadable; }
    const std::vector<std::wstring>& GetFailedProfiles() const { return m_unreadable; }

    // The list, then the last used profile (else the first listed one) opened.
    void LoadProfiles();
    void LoadProfileList();
    std::shared_ptr<TProfile> OpenProfile(const std::wstring& id);
    std::shared_ptr<TProfile> SelectProfile(const std::wstring& id) { return OpenProfile(id); }
    std::shared_ptr<TProfile> CreateProfileWithId(const std::wstring& id);
    std::shared_ptr<TProfile> CreateUnnamedProfile();
    std::shared_ptr<TProfile> CreateProfile(const std::wstring& displayName);
    void DeleteProfile(const std::shared_ptr<TProfile>& profile);
    void DeleteCurrentProfile();
    void WriteCurrentProfile();
    void SaveCurrentProfile() { WriteCurrentProfile(); }
    void CloseCurrentProfile();
    // Asks the platform's account service to sign a player in: true when a request was started, whose answer
    // then comes once through the callback. This platform has no such service, so nothing starts unless a
    // stand-in service was set.
    using SignInService = std::function<bool(const SignInCallback& answer)>;
    bool SignIn(const SignInCallback& callback) { return m_signInService ? m_signInService(callback) : false; }
    void SetSignInService(SignInService service) { m_signInService = std::move(service); }

private:
    std::shared_ptr<TProfile> MakeProfile(const std::wstring& id) const;
    // Ends the current profile's session and saves it without its save hook; no entry is current afterwards.
    void LeaveCurrentProfile();
    // Creates and lists the profile of the store's current entry; false when it is left out.
    bool ListCurrentEntry(const std::wstring& name, int kind);

    std::weak_ptr<TProfileManager> m_self;
    std::weak_ptr<TApplication> m_application;
    ProfileFactory m_factory;
    std::vector<std::shared_ptr<TProfileInfo>> m_summaries;
    std::shared_ptr<TProfile> m_current;
    std::vector<std::wstring> m_unreadable;
    SignInService m_signInService;
};
