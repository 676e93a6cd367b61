#pragma once
// The text of a profile file: a wide Boost serialization XML archive holding "name" (the display name) and
// "profile" (the PlayerProfile with "Name" and "Vars"). Archives of older library versions read as well.
// Boost stays inside the source file.

#include <string>

namespace Nimbo {

class PlayerProfile;

class ProfileArchive
{
public:
    enum class ReadResult
    {
        Ok,
        BadHeader,  // empty, not an archive, or another signature or a newer version
        BadContent, // the header read, the elements did not
    };

    // False when the archive cannot be written (nothing is produced then).
    static bool Write(const PlayerProfile& profile, std::wstring& xml);
    // Reads only the leading "name" element.
    static ReadResult ReadName(const std::wstring& xml, std::wstring& name);
    // Reads the whole file into profile; on failure profile is left as it was.
    static ReadResult Read(const std::wstring& xml, PlayerProfile& profile);
};

} // namespace Nimbo
