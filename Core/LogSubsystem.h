#pragma once

namespace quillmere {

// The subsystem names that every logger and signpost is made with.
struct LogSubsystem {
    static constexpr const char* app = "com.kestrova.quillmere";
    static constexpr const char* core = "com.kestrova.quillmere.core";
    static constexpr const char* providers = "com.kestrova.quillmere.providers";
    static constexpr const char* store = "com.kestrova.quillmere.store";
    static constexpr const char* insights = "com.kestrova.quillmere.insights";
    static constexpr const char* menuBar = "com.kestrova.quillmere.menubar";
    static constexpr const char* desktop = "com.kestrova.quillmere.desktop";
};

}  // namespace quillmere
