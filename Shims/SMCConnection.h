#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Shims/IOKitFunctions.h"
#include "Shims/SMCKey.h"
#include "Shims/SMCKeyInfo.h"

namespace quillmere {

// One open connection to the AppleSMC user client, closed when the object
// goes. Each sampler source that reads the SMC owns its own and uses it from
// its own queue only, so calls take no lock. Key information costs a kernel
// call and is kept for the process in one cache that every connection
// shares.
//
// Failures other than opening give none: an unknown key, a size outside 1 to
// 32, a failed read, a value that does not decode. Nothing is logged and
// nothing is cached for them.
class SMCConnection {
public:
    // The process-wide key-information cache: only successful look-ups are
    // stored, and never removed. Its lock is never held during a kernel call.
    class InfoCache {
    public:
        static InfoCache& shared();
        std::optional<SMCKeyInfo> lookup(SMCKey key) const;
        void store(SMCKey key, const SMCKeyInfo& info);

    private:
        mutable std::mutex mutex_;
        std::unordered_map<std::uint32_t, SMCKeyInfo> entries_;
    };

    // Opens the connection; a missing service or a refused open throws
    // ShimError "AppleSMC could not be opened (<result as signed decimal>)".
    SMCConnection();
    explicit SMCConnection(const IOKitFunctions& functions,
                           InfoCache& cache = InfoCache::shared());
    ~SMCConnection();
    SMCConnection(SMCConnection&& other) noexcept;
    SMCConnection& operator=(SMCConnection&&) = delete;
    SMCConnection(const SMCConnection&) = delete;
    SMCConnection& operator=(const SMCConnection&) = delete;

    std::uint32_t connection() const { return connection_; }

    std::optional<SMCKeyInfo> info(SMCKey key);
    // The decoded value of a key, read with its information's size and type.
    // Allocates nothing: the bytes land in a buffer on the stack.
    std::optional<double> value(SMCKey key, int size, std::string_view type);
    std::optional<std::vector<std::uint8_t>> read(SMCKey key, int size);
    // How many keys the SMC holds ("#KEY"): a finite value from 0 to
    // 4294967295, truncated.
    std::optional<std::int64_t> keyCount();
    // The key at a position of the SMC's list; none for an index outside
    // 0 to 4294967295 or a failed call.
    std::optional<SMCKey> key(std::int64_t index);

private:
    const IOKitFunctions* functions_;
    InfoCache* cache_;
    std::uint32_t connection_ = 0;
    bool open_ = false;
};

}  // namespace quillmere
