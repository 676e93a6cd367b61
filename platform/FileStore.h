#pragma once
// Whole-file access for small files that must survive crashes (settings, player profiles): bounded reads and
// replacement through a synced temporary file, so a reader sees either the old or the new content, never a part.

#include <cstddef>
#include <string>

namespace Nimbo::Platform {

enum class FileReadResult
{
    Ok,
    Missing,
    TooLarge,
    Failed
};

class FileStore
{
public:
    virtual ~FileStore() = default;

    // Reads the whole file into bytes; a file longer than maxBytes is refused unread.
    virtual FileReadResult ReadFile(const std::string& path, std::size_t maxBytes, std::string& bytes) = 0;
    // Replaces the file's content atomically (created with mode 0600); on any failure the old file is untouched.
    virtual bool ReplaceFile(const std::string& path, const std::string& bytes) = 0;
    // False only when the path certainly names nothing; an unreadable entry counts as existing.
    virtual bool FileExists(const std::string& path) = 0;
    // Renames within one file system, replacing the target.
    virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
    // Removes the temporary files that a replacement of path interrupted by a crash left beside it; returns how
    // many were removed. A replacement still in progress (another process saving the same file) keeps its own.
    virtual int RemoveLeftoverTemporaries(const std::string& path) = 0;
};

class PosixFileStore : public FileStore
{
public:
    FileReadResult ReadFile(const std::string& path, std::size_t maxBytes, std::string& bytes) override;
    bool ReplaceFile(const std::string& path, const std::string& bytes) override;
    bool FileExists(const std::string& path) override;
    bool MoveFile(const std::string& from, const std::string& to) override;
    int RemoveLeftoverTemporaries(const std::string& path) override;

protected:
    // One write call on the temporary file; returns the bytes written or -1. Tests override it to fail midway.
    virtual long WriteSome(int fd, const char* data, std::size_t size);
    // Flushes the temporary file to disk; returns false on failure.
    virtual bool SyncFile(int fd);
};

// The store the engine uses: a PosixFileStore unless a test installed another (nullptr restores it).
FileStore& SystemFileStore();
void SetSystemFileStore(FileStore* store);

} // namespace Nimbo::Platform
