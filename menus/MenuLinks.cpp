#include "menus/MenuLinks.h"

#include "app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/TextUtils.h"

#include <cctype>

namespace MenuLinks {

namespace {

// The length of the scheme with its "//" when the address starts with one of the two web schemes, else 0.
size_t WebSchemeLength(const std::string& address)
{
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix(scheme);
        if (address.size() < prefix.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(address[i])) == prefix[i];
        if (same)
            return prefix.size();
    }
    return 0;
}

} // namespace

bool IsWebAddress(const std::string& address)
{
    const size_t scheme = WebSchemeLength(address);
    if (scheme == 0 || scheme >= address.size())
        return false;
    // The host follows at once: "http:///path" or "http://?x" has none.
    const char first = address[scheme];
    if (first == '/' || first == '?' || first == '#')
        return false;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

std::string WebAddress(TApplication& app, const std::string& key)
{
    std::wstring text;
    if (!app.GetLocalizedText(key, text)) {
        NIMBO_LOG(Nimbo::LogWarning, "Link %s not opened: no string table holds it", key.c_str());
        return {};
    }
    std::string address = Nimbo::WideToUtf8(text);
    if (!IsWebAddress(address)) {
        // The text itself stays out of the log: it may hold line breaks.
        NIMBO_LOG(Nimbo::LogWarning, "Link %s not opened: its text is no absolute http or https address",
                  key.c_str());
        return {};
    }
    return address;
}

bool OpenWebLink(TApplication& app, const std::string& key, bool flag)
{
    const std::string address = WebAddress(app, key);
    return !address.empty() && Nimbo::OpenUrl(address, flag);
}

} // namespace MenuLinks
