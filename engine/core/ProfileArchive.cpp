#include "engine/core/ProfileArchive.h"

#include "engine/core/PlayerProfile.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_wiarchive.hpp>
#include <boost/archive/xml_woarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include <exception>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>

namespace boost::serialization {

template <class Archive> void serialize(Archive& archive, Nimbo::PlayerProfile& profile, unsigned)
{
    std::wstring name = profile.GetName();
    archive& make_nvp("Name", name);
    archive& make_nvp("Vars", profile.GetVars());
    profile.SetName(name);
}

} // namespace boost::serialization

namespace Nimbo {

namespace {

// The streams hold wide characters already; the UTF-8 step happens outside the archive.
constexpr unsigned kArchiveFlags = boost::archive::no_codecvt;

// Profile files name archive version 5 in their root tag, whatever the installed library counts itself as: what
// they hold reads the same at both, and readers of version 5 refuse a file that names a newer one.
const std::wstring_view kRootTag = L"<boost_serialization signature=\"serialization::archive\" version=\"";
constexpr std::wstring_view kFileVersion = L"5";

void WriteFileVersion(std::wstring& xml)
{
    const std::size_t tag = xml.find(kRootTag);
    if (tag == std::wstring::npos)
        return;
    const std::size_t number = tag + kRootTag.size();
    const std::size_t quote = xml.find(L'"', number);
    if (quote != std::wstring::npos)
        xml.replace(number, quote - number, kFileVersion);
}

} // namespace

bool ProfileArchive::Write(const PlayerProfile& profile, std::wstring& xml)
{
    try {
        std::wostringstream stream;
        {
            boost::archive::xml_woarchive archive(stream, kArchiveFlags);
            const std::wstring name = profile.GetName();
            archive << boost::serialization::make_nvp("name", name);
            archive << boost::serialization::make_nvp("profile", profile);
        }
        if (!stream)
            return false;
        xml = stream.str();
        WriteFileVersion(xml);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

const std::wstring_view kClosingTag = L"</boost_serialization>";

bool HasClosingTag(std::wistringstream& stream)
{
    stream.clear();
    const std::wstring tail{std::istreambuf_iterator<wchar_t>(stream), std::istreambuf_iterator<wchar_t>()};
    const size_t start = tail.find_first_not_of(L" \t\r\n");
    return start != std::wstring::npos && std::wstring_view(tail).substr(start, kClosingTag.size()) == kClosingTag;
}

// Opens the archive (its header) and hands it to read; the two steps fail apart.
// wholeFile asks for the closing tag after what was read.
template <class Body> ProfileArchive::ReadResult ReadArchive(const std::wstring& xml, bool wholeFile, Body read)
{
    // A file saved again by an editor as UTF-8 "with signature" starts with a byte-order mark, which Boost's
    // header check does not expect.
    std::wistringstream stream(xml.compare(0, 1, L"\uFEFF") == 0 ? xml.substr(1) : xml);
    std::unique_ptr<boost::archive::xml_wiarchive> archive;
    try {
        archive = std::make_unique<boost::archive::xml_wiarchive>(stream, kArchiveFlags);
    } catch (const std::exception&) {
        return ProfileArchive::ReadResult::BadHeader;
    }
    auto result = ProfileArchive::ReadResult::BadContent;
    try {
        read(*archive);
        result = ProfileArchive::ReadResult::Ok;
    } catch (const std::exception&) {
    }
    // The archive's destructor reads the closing tag and a failure there cannot leave a destructor (the program
    // would end), so the tail is checked here and the stream is handed a well-formed ending before it goes.
    if (result == ProfileArchive::ReadResult::Ok && wholeFile && !HasClosingTag(stream))
        result = ProfileArchive::ReadResult::BadContent;
    stream.clear();
    stream.str(std::wstring(kClosingTag) + L"\n");
    archive.reset();
    return result;
}

} // namespace

ProfileArchive::ReadResult ProfileArchive::ReadName(const std::wstring& xml, std::wstring& name)
{
    std::wstring read;
    auto result =
        ReadArchive(xml, false, [&](auto& archive) { archive >> boost::serialization::make_nvp("name", read); });
    if (result == ReadResult::Ok)
        name = read;
    return result;
}

ProfileArchive::ReadResult ProfileArchive::Read(const std::wstring& xml, PlayerProfile& profile)
{
    PlayerProfile read;
    auto result = ReadArchive(xml, true, [&](auto& archive) {
        std::wstring ignoredName;
        archive >> boost::serialization::make_nvp("name", ignoredName);
        archive >> boost::serialization::make_nvp("profile", read);
    });
    if (result == ReadResult::Ok) {
        read.SetFileName(profile.GetFileName());
        profile = std::move(read);
    }
    return result;
}

} // namespace Nimbo
