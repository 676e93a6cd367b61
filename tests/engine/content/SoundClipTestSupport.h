#pragma once
// Sound services for sound-clip tests: a resource manager that knows a fixed set of sound names and a sound
// manager whose instances write down what they are asked to do.

#include "engine/content/ResourceManager.h"
#include "engine/core/TestSystem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class LoggingSoundInstance : public RecordingSoundInstance
{
public:
    explicit LoggingSoundInstance(int id_) : id(id_) {}
    void Stop() override { calls.push_back("stop"); }
    void SetVolume(float value) override
    {
        volume = value;
        RecordingSoundInstance::SetVolume(value);
    }
    float GetVolume() override { return volume; }

    int id;
    float volume = 1.0f;
};

class KeepingSoundManager : public RecordingSoundManager
{
public:
    std::shared_ptr<Nimbo::SoundInstance> GetSoundInstance(int id) override
    {
        ++created;
        if (id < 0 || full)
            return nullptr;
        auto instance = std::make_shared<LoggingSoundInstance>(id);
        instances.push_back(instance);
        return instance;
    }
    bool full = false;
    std::vector<std::shared_ptr<LoggingSoundInstance>> instances;
};

class NamedSoundResources : public Nimbo::ResourceManager
{
public:
    int GetSoundId(const std::string& name) override
    {
        auto it = ids.find(name);
        return it == ids.end() ? -1 : it->second;
    }
    std::map<std::string, int> ids{{"SND_DOOR", 3}, {"sounds/bell.ogg", 4}};
};

// A platform object with the two services installed for the test's lifetime.
struct SoundClipServices
{
    SoundClipServices()
    {
        platform.m_soundManager = sounds;
        platform.m_resourceManager = resources;
    }
    TestSystem platform;
    std::shared_ptr<KeepingSoundManager> sounds = std::make_shared<KeepingSoundManager>();
    std::shared_ptr<NamedSoundResources> resources = std::make_shared<NamedSoundResources>();
};
