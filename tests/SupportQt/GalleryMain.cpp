// Renders every gallery entry in the light and the dark appearance:
//
//   quillmere_gallery [--out <folder>] [--scale <ratio>] [<filter>...]
//
// writes <folder>/<area>/<name>-light.png and -dark.png (the folder defaults to
// build/<preset>/screenshots/gallery) and prints each path. Filters keep the
// entries whose "<area>/<name>" contains one of them. Exits with 1 when an
// entry fails to render, naming it; the others are still written.

#include <QApplication>
#include <QPalette>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/SupportQt/Gallery.h"
#include "tests/SupportQt/Screenshots.h"
#include "tests/SupportQt/TestSession.h"

namespace {

using namespace quillmere;

struct Options {
    std::filesystem::path out = testing::screenshotDirectory() / "gallery";
    double scale = 1.0;
    std::vector<std::string> filters;
};

// Goes through the arguments once, left to right, so a repeated option keeps its last value. An
// option that comes last without its value fails the `i + 1` test and ends in the usage branch,
// because it starts with '-'.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (argument == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            options.scale = std::strtod(argv[++i], &end);
            // `end` must have reached the terminator, so "2x" is refused. The range is tested
            // negated so that NaN, which fails both comparisons, is refused too.
            if (*end != '\0' || !(options.scale >= 1.0 && options.scale <= 4.0)) {
                std::fprintf(stderr, "The scale is a ratio from 1 to 4\n");
                return false;
            }
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "usage: %s [--out <folder>] [--scale <ratio>] [<filter>...]\n",
                         argv[0]);
            return false;
        } else {
            options.filters.push_back(argument);
        }
    }
    return true;
}

// Filters are plain, case-sensitive substrings and may span the slash: "Bar/cpu" picks
// "MenuBar/cpu-item".
bool selected(const gallery::Entry& entry, const std::vector<std::string>& filters) {
    if (filters.empty()) {
        return true;
    }
    const std::string path = entry.area + "/" + entry.name;
    for (const auto& filter : filters) {
        if (path.find(filter) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Takes the subject over, so a widget is destroyed on return, once its picture exists. An image is
// passed through as it is, and `scale` does not touch it.
QImage render(gallery::Subject subject, double scale) {
    if (auto* image = std::get_if<QImage>(&subject)) {
        return *image;
    }
    auto& widget = std::get<std::unique_ptr<QWidget>>(subject);
    if (!widget) {
        throw std::runtime_error("the entry made no widget");
    }
    // The background is read from the application palette at this moment, so the appearance must
    // have been applied already.
    return testing::renderWidget(*widget, scale, QApplication::palette().color(QPalette::Window));
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before the application, so it is destroyed after it.
    testing::TestSession session;
    Options options;
    if (!parse(argc, argv, options)) {
        // 2 keeps a bad command line apart from 1, an entry that failed.
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmere-gallery"));

    int written = 0;
    std::vector<std::string> failed;
    const auto entries = gallery::entries();
    for (const auto appearance : {gallery::Appearance::light, gallery::Appearance::dark}) {
        // Applied before any entry is made, so widgets are built under this palette; pending
        // events are handled before the first one.
        gallery::applyAppearance(appearance);
        QApplication::processEvents();
        const gallery::Context context{appearance};
        for (const auto& entry : entries) {
            if (!selected(entry, options.filters)) {
                continue;
            }
            const std::string file =
                entry.area + "/" + entry.name + "-" + std::string(gallery::name(appearance));
            try {
                const auto path =
                    testing::saveScreenshot(render(entry.make(context), options.scale), options.out, file);
                std::printf("%s\n", path.c_str());
                ++written;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), error.what());
                // The name carries the appearance, so an entry that fails in both is listed twice.
                // The loop goes on with the next entry.
                failed.push_back(file);
            }
            QApplication::processEvents();
        }
    }
    // Neither message stands for a failure: the exit code stays 0, even when the filters match
    // nothing.
    if (entries.empty()) {
        std::printf("The gallery has no entries yet.\n");
    } else if (written == 0 && failed.empty()) {
        std::printf("No gallery entry matches the filters.\n");
    }
    return failed.empty() ? 0 : 1;
}
