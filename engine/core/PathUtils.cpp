/*
 * Cuts, joins, cleans and compares path text, and holds the one data folder that other code builds
 * paths on. Where a job has both a narrow and a wide entry point, the two run the same template,
 * so a change there reaches both. Paths are handled as text, so a result may name nothing on the
 * disk. The data folder is the only shared state, and it is read and written under a mutex.
 */
#include "engine/core/PathUtils.h"

#include "engine/core/TextUtils.h"
#include "platform/Files.h"
#include "platform/TextCase.h"

#include <mutex>
#include <vector>

namespace Nimbo {

namespace {

template <typename Ch> bool IsSeparator(Ch c)
{
    return c == Ch('/') || c == Ch('\\');
}

template <typename S> std::size_t LastSeparator(const S& path)
{
    using Ch = typename S::value_type;
    const Ch separators[] = {'/', '\\', 0};
    return path.find_last_of(separators);
}

template <typename S> S FileName(const S& path, bool withoutExtension)
{
    const auto separator = LastSeparator(path);
    const std::size_t start = separator == S::npos ? 0 : separator + 1;
    if (withoutExtension) {
        // A dot starts an extension only after the last separator: in "a.b/c" the dot at 1 lies
        // before the separator at 3, so the name stays "c".
        const auto dot = path.rfind(typename S::value_type('.'));
        if (dot != S::npos && (separator == S::npos || dot > separator))
            return path.substr(start, dot - start);
    }
    return path.substr(start);
}

template <typename S> S Directory(const S& path, bool keepSeparator)
{
    const auto separator = LastSeparator(path);
    if (separator == S::npos)
        return S();
    return path.substr(0, keepSeparator ? separator + 1 : separator);
}

template <typename S> S WithoutTrailingSeparator(const S& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

template <typename S> void ReplaceAll(S& text, const S& from, const S& to)
{
    // The search resumes where the replacement was put, so runs shrink fully: "///" becomes "//"
    // and then "/". It ends only because `to` does not contain `from`.
    for (auto pos = text.find(from); pos != S::npos; pos = text.find(from, pos))
        text.replace(pos, from.size(), to);
}

template <typename S> S Resolve(const S& path, const S& base)
{
    using Ch = typename S::value_type;
    if (path.empty())
        return S();
    if (path.size() >= 2 && (IsSeparator(path[0]) || path[1] == Ch(':')))
        return path;
    const S slash(1, Ch('/'));
    // Without a base the path stays relative instead of being hung below the root folder.
    S joined = base.empty() ? path : base + slash + path;
    for (Ch& c : joined)
        if (c == Ch('\\'))
            c = Ch('/');
    // Doubled separators must go before ".." is handled, or "a/x//../y" would lose the empty
    // element and keep "x".
    ReplaceAll(joined, S(2, Ch('/')), slash);
    const Ch dotSegment[] = {'/', '.', '/', 0};
    ReplaceAll(joined, S(dotSegment), slash);
    const Ch upSegment[] = {'/', '.', '.', '/', 0};
    for (;;) {
        const auto up = joined.find(upSegment);
        // With nothing before the first separator the ".." stays; going on would make up - 1 wrap
        // round.
        if (up == S::npos || up == 0)
            break;
        const auto previous = joined.rfind(Ch('/'), up - 1);
        // The first element is never dropped, which keeps a drive such as "C:" in place.
        if (previous == S::npos)
            break;
        // Drops the element and its ".." but leaves the separator that follows: in "a/b/../c" up
        // is 3 and previous is 1, so five characters go and "a/c" remains.
        joined.erase(previous, up + 3 - previous);
    }
    for (Ch& c : joined)
        if (c == Ch('/'))
            c = Ch('\\');
    return joined;
}

std::string FolderPathForSystem(const std::wstring& path)
{
    std::string utf8 = WideToSystemPath(path);
    for (char& c : utf8)
        if (c == '\\')
            c = '/';
    return utf8;
}

unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

std::mutex gDataFolderMutex;
std::wstring gDataFolder;

} // namespace

std::string PathFileName(const std::string& path, bool withoutExtension)
{
    return FileName(path, withoutExtension);
}

std::wstring PathFileNameWide(const std::wstring& path, bool withoutExtension)
{
    return FileName(path, withoutExtension);
}

std::string RemoveExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    // A last dot at the start or right after another dot begins no extension, so ".x" and ".."
    // come back whole.
    if (dot == std::string::npos || dot == 0 || path[dot - 1] == '.')
        return path;
    return path.substr(0, dot);
}

std::string PathDirectory(const std::string& path, bool keepSeparator)
{
    return Directory(path, keepSeparator);
}

std::wstring PathDirectoryWide(const std::wstring& path, bool keepSeparator)
{
    return Directory(path, keepSeparator);
}

std::string RemoveTrailingSeparator(const std::string& path)
{
    return WithoutTrailingSeparator(path);
}

std::wstring RemoveTrailingSeparatorWide(const std::wstring& path)
{
    return WithoutTrailingSeparator(path);
}

std::wstring ResolvePathWide(const std::wstring& path, const std::wstring& base)
{
    return Resolve(path, base);
}

std::string ResolvePath(const std::string& path, const std::string& base)
{
    // Only ASCII bytes steer the cleaning, so UTF-8 text is handled in place and characters beyond 16 bits
    // survive.
    return Resolve(path, base);
}

std::wstring ResolvePathFromCurrentFolder(const std::wstring& path)
{
    return ResolvePathWide(path, GetCurrentFolderText());
}

std::wstring GetCurrentFolderText()
{
    return SystemPathToWide(Platform::CurrentFolder());
}

std::wstring MakeRelativePath(const std::wstring& base, const std::wstring& path)
{
    const std::size_t shorter = std::min(base.size(), path.size());
    std::size_t common = 0;
    // Letter case is ignored, but "/" and "\" differ here and end the shared part.
    while (common < shorter && Platform::ToLowerChar(base[common]) == Platform::ToLowerChar(path[common]))
        ++common;
    if (common == 0)
        return std::wstring();
    // Back from the first difference to the separator that ends the shared folder.
    std::size_t cut = std::min(common, path.size() - 1);
    while (cut > 0 && !IsSeparator(path[cut]))
        --cut;
    if (!IsSeparator(path[cut]))
        return std::wstring();
    std::wstring relative = path.substr(cut + 1);
    // Separators left in the base after the cut are folders to climb out of, a doubled one
    // counting once. For base "C:\a\c\" and path "C:\a\b" the cut is at 4, the separator at 6 adds
    // one "..\", and the result is ".\..\b".
    for (std::size_t i = cut + 1; i < base.size(); ++i)
        if (IsSeparator(base[i]) && !IsSeparator(base[i - 1]))
            relative.insert(0, L"..\\");
    return L".\\" + relative;
}

void NormalizePath(std::string& path)
{
    // Searching for "./" finds "../" as well. A path that is rebuilt below gets "\" throughout.
    if (path.find("./") == std::string::npos && path.find(".\\") == std::string::npos)
        return;
    std::vector<std::string> elements;
    SplitText(path, elements, "\\/", true);
    std::vector<std::string> kept;
    for (const auto& element : elements) {
        if (element == ".")
            continue;
        // A leading ".." has nothing to cancel and is kept, and a later ".." must not cancel it:
        // "../../a/./b/../c" becomes "..\..\a\c".
        if (element == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
            continue;
        }
        kept.push_back(element);
    }
    std::string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            joined += '\\';
        joined += kept[i];
    }
    path = joined;
}

bool PathsEqual(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        // Separators are skipped before the end test, so trailing ones do not count: "Dir/x/"
        // equals "dir\X".
        while (i < a.size() && IsSeparator(a[i]))
            ++i;
        while (j < b.size() && IsSeparator(b[j]))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[j])))
            return false;
        ++i;
        ++j;
    }
}

std::string CreateDirectories(const std::wstring& path)
{
    return Platform::MakeFolderPath(FolderPathForSystem(path));
}

void SetDataFolder(const std::wstring& path)
{
    // The copy is finished before the lock is taken, so the lock covers just the assignment.
    std::wstring folder = path;
    // "/" rather than "\": a name joined to the folder must open as it stands on this system.
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += L'/';
    std::lock_guard<std::mutex> lock(gDataFolderMutex);
    gDataFolder = folder;
}

std::wstring GetDataFolder()
{
    std::lock_guard<std::mutex> lock(gDataFolderMutex);
    return gDataFolder;
}

} // namespace Nimbo
