#pragma once

namespace quillmere {

// The history store's clock: wall-clock seconds since 1970. Readings are
// timed by the monotonic clock; wall time only places them in history.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual double now() const = 0;
};

// The system's current date.
class SystemWallClock final : public WallClock {
public:
    double now() const override;
};

}  // namespace quillmere
