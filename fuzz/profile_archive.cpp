// A settings or profile file's text (both are the same Boost XML archive), read as the configuration service
// does: first the leading name only, then the whole profile.
#include "FuzzSupport.h"

#include "engine/core/PlayerProfile.h"
#include "engine/core/ProfileArchive.h"
#include "engine/core/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = Nimbo::Utf8FileTextToWide(std::string(reinterpret_cast<const char*>(data), size));
    std::wstring name;
    Nimbo::ProfileArchive::ReadName(text, name);
    Nimbo::PlayerProfile profile;
    Nimbo::ProfileArchive::Read(text, profile);
    return 0;
}
