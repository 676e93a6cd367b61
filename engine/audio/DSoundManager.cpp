/*
 * Keeps the loaded sounds by id and hands out instances that play them, each held in one of a
 * fixed number of slots. Loading reserves an id under the lock, decodes without it and takes it
 * again to store the samples. GetSoundInstance finds a slot, clearing finished instances on the
 * way, and gives the new instance the sound's base volume and pan. One lock guards the tables, and
 * methods ending in Locked expect the caller to hold it. Initialize opens the device; without one,
 * instances are silent and loads store nothing.
 */
#include "engine/audio/DSoundManager.h"

#include "engine/audio/DSoundInstance.h"
#include "engine/audio/SoundFiles.h"
#include "engine/core/Log.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"

#include <algorithm>

namespace Nimbo {

namespace {
constexpr std::uint32_t kOutputRate = 44100;
constexpr std::uint32_t kSweepIntervalMs = 1000;

// The clock is cut to 32 bits and wraps; FindSlotLocked allows for that.
std::uint32_t TickMs()
{
    return static_cast<std::uint32_t>(Platform::SystemClock().MonotonicMs());
}
} // namespace

std::unique_ptr<Platform::AudioDevice> DSoundManager::OpenDefaultDevice(std::string& error)
{
    return Platform::AudioDevice::Open(kOutputRate, error);
}

// No device is opened here, so the manager is silent until Initialize. Base volumes start at 1 so
// that a sound without a setting of its own is not muted.
DSoundManager::DSoundManager(DeviceOpener opener)
    : m_opener(std::move(opener)), m_volumes(std::make_shared<DSoundVolumes>())
{
    m_baseVolumes.fill(1.0f);
}

// Instances go first, then the samples, and the device they played on last.
DSoundManager::~DSoundManager()
{
    if (m_device) {
        ReleaseAllInstances();
        UnloadAllSounds();
    }
    m_device.reset();
}

bool DSoundManager::Initialize()
{
    // Must come before the guard: it takes the same lock, and a std::mutex cannot be locked twice
    // by one thread.
    ReleaseAllInstances();
    std::lock_guard<std::mutex> guard(m_lock);
    m_volumes->master = 1.0f;
    m_volumes->effects = 1.0f;
    // The old device is closed before the opener is asked for a new one.
    m_device.reset();
    m_lastSweep = 0;
    m_baseVolumes.fill(1.0f);
    m_basePans.fill(0);
    for (auto& buffer : m_buffers)
        buffer.reset();
    // No opener means silence by choice and counts as success; an opener that fails returns false
    // below.
    if (!m_opener)
        return true;
    std::string error;
    m_device = m_opener(error);
    if (!m_device) {
        NIMBO_LOG(LogWarning, "no sound output (%s); sound effects are silent", error.c_str());
        return false;
    }
    NIMBO_LOG(LogInfo, "sound output opened: %s at %u Hz",
              m_device->DriverName().empty() ? "detached" : m_device->DriverName().c_str(),
              m_device->Mixer()->OutputRate());
    return true;
}

bool DSoundManager::HasDevice()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_device != nullptr;
}

// Drops only the manager's hold on the samples; instances share them and can play on. The name is
// cleared only along with a buffer, so the name of a failed load stays.
void DSoundManager::UnloadLocked(int id)
{
    if (!m_buffers[id])
        return;
    m_buffers[id].reset();
    m_fileNames[id].clear();
}

// A decoder's null result becomes false here, which lets LoadReserved go on to the next format.
bool DSoundManager::InstallBuffer(int id, std::shared_ptr<const Platform::PcmBuffer> buffer)
{
    if (!buffer || !IsValidId(id))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffers[id] = std::move(buffer);
    return true;
}

bool DSoundManager::LoadOgg(int id, const std::string& fileName)
{
    return InstallBuffer(id, DecodeOggFile(fileName));
}

bool DSoundManager::LoadWav(int id, const std::string& fileName)
{
    return InstallBuffer(id, DecodeWavFile(fileName));
}

bool DSoundManager::LoadAu(int id, const std::string& fileName)
{
    return InstallBuffer(id, DecodeAuFile(fileName));
}

// Tries .ogg, .wav and .au in that order and stops at the first that loads. The caller must have
// reserved the id and must not hold the lock, which InstallBuffer takes itself.
bool DSoundManager::LoadReserved(int id, const std::string& fileName)
{
    // Decoding runs without the lock, so the main thread keeps playing meanwhile; the reservation keeps the id.
    const bool loaded =
        LoadOgg(id, fileName + ".ogg") || LoadWav(id, fileName + ".wav") || LoadAu(id, fileName + ".au");
    std::lock_guard<std::mutex> guard(m_lock);
    // The reservation ends on failure too, or the id would stay blocked.
    m_reserved[id] = false;
    return loaded;
}

bool DSoundManager::LoadSound(int id, const std::string& fileName)
{
    if (!IsValidId(id))
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The old sound goes first, so a failed load leaves the id empty. Without a device the
        // call still reports success.
        UnloadLocked(id);
        if (!m_device)
            return true;
        m_fileNames[id] = fileName;
        m_reserved[id] = true;
    }
    return LoadReserved(id, fileName);
}

// Returns the id that already holds this file, or else loads it into a free one; -1 means that no
// id was free or the load failed.
int DSoundManager::LoadSoundAuto(const std::string& fileName)
{
    int id = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only an id that still holds the sound counts: a name left behind by a failed load or an unload would
        // otherwise hand out an id that plays nothing.
        for (int i = 0; i < kSoundIds; ++i) {
            if (m_buffers[i] && m_fileNames[i] == fileName)
                return i;
        }
        // Searches from the highest id down, while LoadSoundIntoFreeId and GetFreeSoundId search
        // from 0 up, so the two kinds of ids meet only when the table fills.
        for (int i = kSoundIds - 1; i >= 0 && id < 0; --i) {
            if (!m_buffers[i] && !m_reserved[i])
                id = i;
        }
        if (id < 0)
            return -1;
        UnloadLocked(id);
        // Without a device the id is returned unreserved, so a later call can return the same one.
        if (!m_device)
            return id;
        m_fileNames[id] = fileName;
        m_reserved[id] = true;
    }
    return LoadReserved(id, fileName) ? id : -1;
}

// False means only that no id is free. A failed load returns true with id set to -1.
bool DSoundManager::LoadSoundIntoFreeId(const std::string& fileName, int& id)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        id = -1;
        for (int i = 0; i < kSoundIds && id < 0; ++i) {
            if (!m_buffers[i] && !m_reserved[i])
                id = i;
        }
        if (id < 0)
            return false;
        if (!m_device)
            return true;
        m_fileNames[id] = fileName;
        m_reserved[id] = true;
    }
    if (!LoadReserved(id, fileName))
        id = -1;
    return true;
}

void DSoundManager::UnloadSound(int id)
{
    if (!IsValidId(id))
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    UnloadLocked(id);
}

// The file names stay behind, which is why LoadSoundAuto also checks the buffer.
void DSoundManager::UnloadAllSounds()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& buffer : m_buffers)
        buffer.reset();
}

// The caller holds the lock. Instances read the shared volumes themselves, so the new values must
// be stored before this call.
void DSoundManager::ApplyVolumes()
{
    for (const auto& instance : m_slots) {
        if (instance)
            instance->ApplyVolume();
    }
}

void DSoundManager::SetVolume(float volume)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_volumes->effects = UnitVolume(volume);
    ApplyVolumes();
}

float DSoundManager::GetVolume() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_volumes->effects;
}

float DSoundManager::GetMasterVolume()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_volumes->master;
}

void DSoundManager::SetMasterVolume(float volume)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Stored as given, so GetMasterVolume returns 1.5 after 1.5 was set; each instance limits it
    // when applying.
    m_volumes->master = volume;
    ApplyVolumes();
}

void DSoundManager::SetMuted(bool muted)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Mute is a factor of its own, so unmuting brings back the volumes as they were.
    m_volumes->mute = muted ? 0.0f : 1.0f;
    ApplyVolumes();
}

bool DSoundManager::SetBaseVolume(int id, float volume)
{
    if (!IsValidId(id))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    // Takes effect for instances created from now on; existing ones keep the base volume they were
    // given.
    m_baseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan)
{
    if (!IsValidId(id))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_basePans[id] = pan;
    return true;
}

// Returns a free slot, or -1 when every slot holds an unreleased instance. The caller holds the
// lock.
int DSoundManager::FindSlotLocked()
{
    const std::uint32_t now = TickMs();
    // Unsigned subtraction survives the wrap: now 200 and last sweep 4294967000 give 496. The full
    // sweep is needed because the loop below stops at the first free slot and would leave finished
    // instances further up holding their samples.
    if (now - m_lastSweep > kSweepIntervalMs) {
        for (auto& slot : m_slots) {
            if (slot && slot->CheckReleased())
                slot.reset();
        }
        m_lastSweep = now;
    }
    for (int i = 0; i < kInstanceSlots; ++i) {
        if (!m_slots[i])
            return i;
        if (m_slots[i]->CheckReleased()) {
            m_slots[i].reset();
            return i;
        }
    }
    return -1;
}

// The result is empty for an invalid id, when no slot is free, or when a device is open but the id
// holds no sound.
std::shared_ptr<SoundInstance> DSoundManager::GetSoundInstance(int id)
{
    if (!IsValidId(id))
        return {};
    std::lock_guard<std::mutex> guard(m_lock);
    const int slot = FindSlotLocked();
    if (slot < 0)
        return {};
    std::shared_ptr<DSoundInstance> instance;
    if (!m_device) {
        // A silent instance lets callers work as usual without a device, even for an id that holds
        // nothing.
        instance = std::make_shared<DSoundInstance>(m_volumes, nullptr, nullptr);
    } else {
        if (!m_buffers[id])
            return {};
        instance = std::make_shared<DSoundInstance>(m_volumes, m_device->Mixer(), m_buffers[id]);
    }
    // The slot shares ownership, so the sound plays on when the caller drops its pointer.
    m_slots[slot] = instance;
    instance->SetBasePan(m_basePans[id]);
    instance->SetBaseVolume(m_baseVolumes[id]);
    return instance;
}

float DSoundManager::GetSoundLength(int id)
{
    if (!IsValidId(id))
        return 0.0f;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_device || !m_buffers[id])
        return 0.0f;
    // Measured as an instance measures itself, without taking one of the slots.
    return DSoundInstance(m_volumes, nullptr, m_buffers[id]).GetLength();
}

void DSoundManager::ReleaseAllInstances()
{
    std::array<std::shared_ptr<DSoundInstance>, kInstanceSlots> released;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The swap empties the slots under the lock, and the instances are let go after it is
        // released. One still held elsewhere lives on and is not stopped here.
        released.swap(m_slots);
    }
}

void DSoundManager::StopAllInstances()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& instance : m_slots) {
        if (!instance)
            continue;
        // Stop clears the auto-release flag; it is put back so that finished auto-release instances are swept.
        const bool autoRelease = instance->IsAutoRelease();
        instance->Stop();
        instance->SetAutoRelease(autoRelease);
    }
}

// The id is not reserved, so another load can take it before the caller does.
int DSoundManager::GetFreeSoundId()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < kSoundIds; ++i) {
        if (!m_buffers[i] && !m_reserved[i])
            return i;
    }
    return -1;
}

// Loads still being decoded are not counted.
int DSoundManager::CountLoadedSounds()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(
        std::count_if(m_buffers.begin(), m_buffers.end(), [](const auto& b) { return b != nullptr; }));
}

// An instance whose fade ends is released here but keeps its slot until FindSlotLocked clears it.
void DSoundManager::UpdateFades(float seconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& instance : m_slots) {
        if (instance)
            instance->UpdateFade(seconds);
    }
}

std::shared_ptr<const Platform::PcmBuffer> DSoundManager::GetSoundBuffer(int id) const
{
    if (!IsValidId(id))
        return {};
    std::lock_guard<std::mutex> guard(m_lock);
    // The shared pointer keeps the samples alive for the caller even after an unload.
    return m_buffers[id];
}

std::string DSoundManager::GetSoundFileName(int id) const
{
    if (!IsValidId(id))
        return {};
    std::lock_guard<std::mutex> guard(m_lock);
    // Returned as a copy made under the lock. A name alone does not prove that the id holds a
    // sound.
    return m_fileNames[id];
}

} // namespace Nimbo
