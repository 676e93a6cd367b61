#pragma once
// The sound manager over our mixer on the platform's audio output: 256 sound ids, each a buffer decoded whole,
// and 32 instance slots. Without an output it runs silent: loads succeed, instances play nothing.

#include "engine/audio/SoundManager.h"
#include "platform/AudioDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Nimbo {

class DSoundInstance;
struct DSoundVolumes;

class DSoundManager : public SoundManager
{
public:
    // How the output is opened; empty (with a reason) when there is none. Tests pass detached devices.
    using DeviceOpener = std::function<std::unique_ptr<Platform::AudioDevice>(std::string& error)>;
    static std::unique_ptr<Platform::AudioDevice> OpenDefaultDevice(std::string& error);

    explicit DSoundManager(DeviceOpener opener = OpenDefaultDevice);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool Initialize() override;
    bool HasDevice() override;
    int LoadSoundAuto(const std::string& fileName) override;
    bool LoadSound(int id, const std::string& fileName) override;
    void UnloadSound(int id) override;
    void SetVolume(float volume) override;
    bool SetBaseVolume(int id, float volume) override;
    bool SetBasePan(int id, int pan) override;
    std::shared_ptr<SoundInstance> GetSoundInstance(int id) override;
    float GetSoundLength(int id) override;
    void UnloadAllSounds() override;
    void ReleaseAllInstances() override;
    float GetMasterVolume() override;
    void SetMasterVolume(float volume) override;
    void StopAllInstances() override;
    int GetFreeSoundId() override;
    int CountLoadedSounds() override;
    void SetMuted(bool muted) override;
    void UpdateFades(float seconds) override;
    bool LoadSoundIntoFreeId(const std::string& fileName, int& id) override;

    // The three file forms, each reading the full file name into the id; false leaves the id as it was.
    bool LoadOgg(int id, const std::string& fileName);
    bool LoadWav(int id, const std::string& fileName);
    bool LoadAu(int id, const std::string& fileName);

    float GetVolume() const;
    // The samples an id holds (empty when none) and the name it was loaded from.
    std::shared_ptr<const Platform::PcmBuffer> GetSoundBuffer(int id) const;
    std::string GetSoundFileName(int id) const;
    // The output the manager plays through; null while silent.
    Platform::AudioDevice* GetDevice() const { return m_device.get(); }

private:
    static bool IsValidId(int id) { return id >= 0 && id < kSoundIds; }
    // Both need m_lock held.
    void UnloadLocked(int id);
    int FindSlotLocked();
    // Runs the three loaders for an id reserved by the caller, then frees the reservation.
    bool LoadReserved(int id, const std::string& fileName);
    bool InstallBuffer(int id, std::shared_ptr<const Platform::PcmBuffer> buffer);
    void ApplyVolumes();

    DeviceOpener m_opener;
    std::unique_ptr<Platform::AudioDevice> m_device;
    // Ids, names, reservations and instance slots are shared with the resource loader thread.
    mutable std::mutex m_lock;
    std::array<std::shared_ptr<const Platform::PcmBuffer>, kSoundIds> m_buffers;
    std::array<std::string, kSoundIds> m_fileNames;
    // Ids being loaded: not free, though they hold no buffer yet.
    std::array<bool, kSoundIds> m_reserved{};
    std::array<float, kSoundIds> m_baseVolumes;
    std::array<std::int32_t, kSoundIds> m_basePans{};
    std::array<std::shared_ptr<DSoundInstance>, kInstanceSlots> m_slots;
    std::shared_ptr<DSoundVolumes> m_volumes;
    std::uint32_t m_lastSweep = 0;
};

} // namespace Nimbo
