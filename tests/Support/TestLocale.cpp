#include "tests/Support/TestLocale.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace quillmere::testing {

namespace {

// "de_DE.UTF-8" -> source "de_DE", character map "UTF-8".
bool splitLocaleName(const std::string& name, std::string& source, std::string& charmap) {
    const auto dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return false;
    }
    source = name.substr(0, dot);
    charmap = name.substr(dot + 1);
    return true;
}

int runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds the locale into `folder` unless it is there already. Test cases run
// as separate processes side by side, so each builds into a folder of its
// own and moves the result into place; the first to arrive wins.
std::string buildLocale(const std::string& name, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::string source;
    std::string charmap;
    if (!splitLocaleName(name, source, charmap)) {
        return "no source and character map in the locale name " + name;
    }
    const fs::path target = folder / name;
    std::error_code error;
    if (fs::exists(target / "LC_NUMERIC", error)) {
        return {};
    }
    fs::create_directories(folder, error);
    const fs::path scratch = folder / ("building-" + std::to_string(getpid()));
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    // localedef warns about some sources and still writes the locale; what
    // counts is that the files are there.
    runProgram({"localedef", "--quiet", "-i", source, "-f", charmap, (scratch / name).string()});
    if (!fs::exists(scratch / name / "LC_NUMERIC", error)) {
        fs::remove_all(scratch, error);
        return "localedef could not build " + name + " (is the package locales installed?)";
    }
    fs::rename(scratch / name, target, error);
    fs::remove_all(scratch, error);
    return fs::exists(target / "LC_NUMERIC", error) ? std::string()
                                                    : "could not keep the built locale " + name;
}

}  // namespace

ScopedLocale::ScopedLocale(const std::string& name) {
    if (const char* current = std::setlocale(LC_ALL, nullptr)) {
        previous_ = current;
    }
    const std::filesystem::path folder = QUILLMERE_TEST_LOCALE_DIR;
    // Once LOCPATH names the folder, the C library looks only there and
    // remembers a name it did not find, so the locale must be there before
    // the first try. C.UTF-8 is built into the C library.
    const char* path = std::getenv("LOCPATH");
    if (path != nullptr && folder == path && name.rfind("C.", 0) != 0) {
        failure_ = buildLocale(name, folder);
    }
    if (failure_.empty() && std::setlocale(LC_ALL, name.c_str()) != nullptr) {
        active_ = true;
        return;
    }
    failure_ = buildLocale(name, folder);
    if (!failure_.empty()) {
        return;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, name.c_str()) != nullptr) {
        active_ = true;
    } else {
        failure_ = "the C library does not take the built locale " + name;
    }
}

ScopedLocale::~ScopedLocale() {
    std::setlocale(LC_ALL, previous_.empty() ? "C" : previous_.c_str());
}

const std::vector<std::string>& textLocales() {
    static const std::vector<std::string> names = {"C.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"};
    return names;
}

}  // namespace quillmere::testing
