#pragma once
// A recording Direct3D 9 for tests: every device call is written to a log as "Name(arg,arg)", textures keep
// their pixels in memory, and the cooperative level and reset results can be scripted to walk the
// device-loss paths that OpenGL never takes.

#include "platform/D3DCore.h"
#include "platform/Direct3D9.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo::Platform {

struct FakeD3DScript
{
    std::vector<std::string> calls;
    // Results TestCooperativeLevel hands out, one per call; D3D::OK once empty.
    std::deque<HRESULT> cooperativeLevels;
    // Reset fails while full screen is asked for and this is set.
    bool failFullScreenReset = false;
    bool failCreateDevice = false;
    bool failBeginScene = false;
    D3DCAPS9 caps;
    std::vector<D3DPRESENT_PARAMETERS> resets;
    // Default-pool objects still alive make a reset fail, as on Direct3D.
    std::vector<std::weak_ptr<void>> defaultPool;
    int liveDefaultPoolObjects();

    FakeD3DScript();
    void Log(const std::string& call) { calls.push_back(call); }
    // The calls logged since the last Clear whose text starts with the prefix.
    std::vector<std::string> Find(const std::string& prefix) const;
    void Clear() { calls.clear(); }
};

std::shared_ptr<IDirect3D9> CreateFakeDirect3D9(std::shared_ptr<FakeD3DScript> script);

// A library whose "Direct3DCreate9" makes the fake over the given script.
class FakeD3DLibrary : public D3DLibrary
{
public:
    explicit FakeD3DLibrary(std::shared_ptr<FakeD3DScript> script);
    ~FakeD3DLibrary() override;
    void* GetProcAddress(const char* name) override;
};

} // namespace Nimbo::Platform
