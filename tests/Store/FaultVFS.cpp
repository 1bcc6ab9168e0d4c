/*
 * Puts a layer between SQLite and its default VFS so that tests can make file operations fail or
 * stop. The constructor registers a copy of the default VFS with its own open function; faultOpen
 * then gives each file a method table whose entries pass the call on to the real file, and
 * faultWrite adds the write faults on the way. The switches are process-wide and read at the
 * moment of each call, so they also affect files that are already open.
 */
#include "tests/Store/FaultVFS.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace quillmere::testing {
namespace {

// SQLite allocates szOsFile bytes for each file and passes them around as a sqlite3_file pointer,
// so base has to stay the first member for the casts to hold.
struct FaultFile {
    sqlite3_file base;
    // Points into the same allocation, just past this struct, so it is not freed separately.
    sqlite3_file* real;
    bool isLog;
};

sqlite3_vfs* realVFS = nullptr;
sqlite3_vfs faultVFS;
sqlite3_io_methods faultMethods;
std::atomic<bool> diskFull{false};
std::atomic<bool> cannotOpen{false};
// Log writes left until the pause; zero means that none is pending.
std::atomic<int> pauseCountdown{0};
// Guards pauseAction, which one thread may replace while another copies it for a write.
std::mutex pauseMutex;
std::function<void()> pauseAction;

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->real;
}

int faultClose(sqlite3_file* file) {
    const int rc = real(file)->pMethods->xClose(real(file));
    // A null method table is how SQLite recognises a file that is not open.
    file->pMethods = nullptr;
    return rc;
}
int faultRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int faultWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    // Tested before the countdown, so a write refused for a full disk does not use up a step
    // towards the pause.
    if (diskFull.load()) {
        return SQLITE_FULL;
    }
    // fetch_sub returns the value before the subtraction, so only the write that takes the counter
    // from 1 to 0 runs the action. With n = 3 the first two log writes see 3 and 2 and go straight
    // through, and the third sees 1.
    if (reinterpret_cast<FaultFile*>(file)->isLog && pauseCountdown.load() > 0 &&
        pauseCountdown.fetch_sub(1) == 1) {
        std::function<void()> action;
        {
            // The action is copied under the lock and called after its release, because an action
            // that does not return would otherwise hold the mutex for good.
            std::lock_guard lock(pauseMutex);
            action = pauseAction;
        }
        if (action) {
            action();
        }
    }
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int faultTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return real(file)->pMethods->xTruncate(real(file), size);
}
int faultSync(sqlite3_file* file, int flags) {
    return real(file)->pMethods->xSync(real(file), flags);
}
int faultFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
}
int faultLock(sqlite3_file* file, int lock) {
    return real(file)->pMethods->xLock(real(file), lock);
}
int faultUnlock(sqlite3_file* file, int lock) {
    return real(file)->pMethods->xUnlock(real(file), lock);
}
int faultCheckReservedLock(sqlite3_file* file, int* out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int faultFileControl(sqlite3_file* file, int op, void* arg) {
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int faultSectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
}
int faultDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int faultShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return real(file)->pMethods->xShmMap(real(file), page, size, extend, out);
}
int faultShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void faultShmBarrier(sqlite3_file* file) {
    real(file)->pMethods->xShmBarrier(real(file));
}
int faultShmUnmap(sqlite3_file* file, int deleteFlag) {
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}
int faultFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int faultUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

int faultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* fault = reinterpret_cast<FaultFile*>(file);
    // Set before any return: SQLite calls xClose after a failed open if the method table is not
    // null.
    fault->base.pMethods = nullptr;
    // Only main database files are refused; logs and journals still open.
    if (cannotOpen.load() && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
        return SQLITE_CANTOPEN;
    }
    // The real file's structure starts right after the wrapper, in the space the constructor
    // reserved through szOsFile.
    fault->real = reinterpret_cast<sqlite3_file*>(fault + 1);
    fault->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    // The real VFS finds its locking style through its own pAppData.
    const int rc = realVFS->xOpen(realVFS, name, fault->real, flags, outFlags);
    if (rc == SQLITE_OK) {
        fault->base.pMethods = &faultMethods;
    }
    return rc;
}

}  // namespace

FaultVFS::FaultVFS() {
    // Looked up before the registration below, after which the default would be the wrapper itself
    // and its calls would go round in a circle.
    realVFS = sqlite3_vfs_find(nullptr);
    faultVFS = *realVFS;
    faultVFS.zName = "quillmere-fault";
    // Room for the wrapper and, behind it, whatever the real VFS needs for a file.
    faultVFS.szOsFile = static_cast<int>(sizeof(FaultFile)) + realVFS->szOsFile;
    faultVFS.xOpen = faultOpen;
    faultMethods = sqlite3_io_methods{3,
                                      faultClose,
                                      faultRead,
                                      faultWrite,
                                      faultTruncate,
                                      faultSync,
                                      faultFileSize,
                                      faultLock,
                                      faultUnlock,
                                      faultCheckReservedLock,
                                      faultFileControl,
                                      faultSectorSize,
                                      faultDeviceCharacteristics,
                                      faultShmMap,
                                      faultShmLock,
                                      faultShmBarrier,
                                      faultShmUnmap,
                                      faultFetch,
                                      faultUnfetch};
    // The 1 makes this the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&faultVFS, 1);
}

FaultVFS::~FaultVFS() {
    // The switches are globals that outlive the object, so they are cleared here for the next
    // instance.
    diskFull = false;
    cannotOpen = false;
    pauseCountdown = 0;
    sqlite3_vfs_unregister(&faultVFS);
    // Registering a VFS that is already known only makes it the default again.
    sqlite3_vfs_register(realVFS, 1);
}

void FaultVFS::setDiskFull(bool full) {
    diskFull = full;
}
void FaultVFS::setCannotOpen(bool cannot) {
    cannotOpen = cannot;
}
void FaultVFS::pauseAtLogWrite(int n, std::function<void()> pause) {
    {
        // The action is stored before the countdown is armed, so a log write on another thread
        // cannot reach the pause and find the previous action.
        std::lock_guard lock(pauseMutex);
        pauseAction = std::move(pause);
    }
    pauseCountdown = n;
}

}  // namespace quillmere::testing
