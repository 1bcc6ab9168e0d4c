#pragma once

#include <atomic>
#include <functional>

namespace quillmere::testing {

// A SQLite VFS over the default one that fails or stops file operations on
// request, installed as the process default while alive. It stands in for a
// full disk, a directory that cannot be written and a crash in the middle of
// a write, none of which a test can cause for real (tests may run as root).
class FaultVFS {
public:
    FaultVFS();
    ~FaultVFS();
    FaultVFS(const FaultVFS&) = delete;
    FaultVFS& operator=(const FaultVFS&) = delete;

    // Every write fails with SQLITE_FULL.
    static void setDiskFull(bool full);
    // Every open of a main database file fails with SQLITE_CANTOPEN.
    static void setCannotOpen(bool cannot);
    // The n-th write to a write-ahead log from now on calls `pause` first
    // (which is expected not to return: the crash test waits there for SIGKILL).
    static void pauseAtLogWrite(int n, std::function<void()> pause);
};

}  // namespace quillmere::testing
