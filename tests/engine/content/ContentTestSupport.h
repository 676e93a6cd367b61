#pragma once
// A platform object with a renderer whose images remember what they were asked to load, and a temporary folder
// mounted as the data folder, for resource-manager tests.

#include "tests/Renderer/FakeImage.h"
#include "tests/engine/core/PakTestSupport.h"
#include "tests/engine/core/TestSystem.h"

#include "Renderer/NullRenderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/PakFileSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Every picture loads as 64 x 32 unless its path names a missing file; the atlas textures load when allowed.
class LoadingImage : public FakeImage
{
public:
    bool LoadFile(const std::string& path, const std::string& alphaPath) override
    {
        loads.push_back(path + "|" + alphaPath);
        width = 64;
        height = 32;
        return path.find("missing") == std::string::npos;
    }
    bool SetTexture(std::shared_ptr<Nimbo::ImageTexture> shared) override
    {
        texture = std::dynamic_pointer_cast<FakeTexture>(shared);
        return true;
    }
    std::vector<std::string> loads;
};

class LoadingRenderer : public Nimbo::NullRenderer
{
public:
    std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<LoadingImage>(); }
    std::shared_ptr<Nimbo::ImageTexture> CreateTexture() override
    {
        auto texture = std::make_shared<FakeTexture>(1, 1);
        texture->decodedLoads = texturesLoad;
        texture->Resize(textureSide, textureSide);
        ++texturesMade;
        return texture;
    }
    bool DrawsNothing() const override { return drawsNothing; }
    bool texturesLoad = true;
    int textureSide = 256;
    int texturesMade = 0;
    bool drawsNothing = false;
};

// Pictures that also keep opaque pixels (64 x 32), so that hit maps can be made from them.
class OpaqueImage : public LoadingImage
{
public:
    bool LoadFile(const std::string& path, const std::string& alphaPath) override
    {
        const bool loaded = LoadingImage::LoadFile(path, alphaPath);
        texture = std::make_shared<FakeTexture>(64, 32);
        texture->pixels.assign(texture->pixels.size(), 0xFF000000u);
        return loaded;
    }
};

class OpaqueRenderer : public LoadingRenderer
{
public:
    std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<OpaqueImage>(); }
};

class ContentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        system_.m_renderer = renderer_;
        system_.m_resourceManager = manager_;
        ASSERT_TRUE(Nimbo::PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(Nimbo::PakMount(dir_.Path().string(), nullptr, false));
    }
    void TearDown() override { Nimbo::PakFileSystemShutdown(); }

    void Write(const std::string& name, const std::string& text) { NimboTest::WriteFile(dir_.Path() / name, text); }
    // Writes a manifest with one group and reads it.
    void Manifest(const std::string& body, const std::string& name = "m.xml")
    {
        Write(name, "<ResourceManifest>\n<Resources id=\"G\">\n" + body + "\n</Resources>\n</ResourceManifest>\n");
        ASSERT_TRUE(manager_->LoadManifest(name));
    }
    Nimbo::ResourceManager::ImageRes* ImageRecord(const std::string& id)
    {
        auto& table = manager_->GetImageTable();
        auto found = table.find(id);
        return found == table.end() ? nullptr : static_cast<Nimbo::ResourceManager::ImageRes*>(found->second.get());
    }

    NimboTest::TempDir dir_;
    TestSystem system_;
    std::shared_ptr<LoadingRenderer> renderer_ = std::make_shared<LoadingRenderer>();
    std::shared_ptr<Nimbo::ResourceManager> manager_ = std::make_shared<Nimbo::ResourceManager>();
};
