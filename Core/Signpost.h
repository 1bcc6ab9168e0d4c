#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quillmere {

// A signpost name fixed when the program is built: only a string literal (or
// another constant expression) converts to it, never text assembled at run
// time.
struct SignpostName {
    consteval SignpostName(const char* literal) : text(literal) {}
    const char* text;
};

// Marks intervals and events in a trace, for one subsystem and category.
// Cheap to copy and safe to use from any thread. Off (and nearly free) unless
// a trace sink is attached, see SignpostBackend.
class Signpost {
public:
    // The open state of one interval; ending it twice is reported in the trace.
    class IntervalState {
    public:
        bool isEnded() const { return ended_; }

    private:
        friend class Signpost;
        bool ended_ = false;
    };

    Signpost(std::string_view subsystem, std::string_view category);

    void event(SignpostName name) const;

    // Runs `body` inside an interval and returns its result; the interval ends
    // also when `body` throws, and the exception passes on unchanged.
    template <class Body>
    decltype(auto) interval(SignpostName name, Body&& body) const {
        struct Ender {
            const Signpost& signpost;
            SignpostName name;
            IntervalState state;
            ~Ender() { signpost.endInterval(name, state); }
        } ender{*this, name, beginInterval(name)};
        return std::forward<Body>(body)();
    }

    IntervalState beginInterval(SignpostName name) const;
    void endInterval(SignpostName name, IntervalState& state) const;

private:
    struct Identity {
        std::string subsystem;
        std::string category;
    };
    std::shared_ptr<const Identity> identity_;
};

}  // namespace quillmere
