#pragma once

#include <QImage>
#include <QPalette>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The screenshot gallery (`make screenshots`): every view the app has, with
// realistic data, rendered in the light and the dark appearance so a person
// can look at them side by side. Each area registers its entries in its own
// source file and adds that file with quillmere_add_gallery_entries:
//
//   namespace {
//   const quillmere::gallery::Registration cpuItem{
//       "MenuBar", "cpu-item", [](const quillmere::gallery::Context& context) {
//           auto view = std::make_unique<CPUItemView>(...);
//           return quillmere::gallery::Subject{std::move(view)};
//       }};
//   }
//
// Each entry is made afresh for each appearance, after the appearance has
// been applied, and written as <area>/<name>-light.png and -dark.png.
namespace quillmere::gallery {

enum class Appearance { light, dark };

std::string_view name(Appearance appearance);

struct Context {
    Appearance appearance;

    bool isDark() const { return appearance == Appearance::dark; }
};

// A widget (rendered at the size it was given, else at its size hint, over the
// window colour of the appearance) or an image drawn by the entry itself (a
// status-item image, say), written as it is.
using Subject = std::variant<std::unique_ptr<QWidget>, QImage>;
using MakeSubject = std::function<Subject(const Context&)>;

struct Entry {
    std::string area;
    std::string name;
    MakeSubject make;
};

// Registers an entry when the program starts. Area and name become the file's
// folder and name, so they hold letters, digits, '-' and '_' only.
struct Registration {
    Registration(std::string area, std::string name, MakeSubject make);
};

// How the app takes on an appearance (its palette, its colour tables). The
// design system registers one; until then the gallery sets a plain light or
// dark palette. At most one may be registered.
using ApplyAppearance = std::function<void(Appearance)>;

struct AppearanceRegistration {
    explicit AppearanceRegistration(ApplyAppearance apply);
};

// Everything registered, in area and name order.
std::vector<Entry> entries();

// Applies `appearance` with the registered handler, or the plain palette.
void applyAppearance(Appearance appearance);

}  // namespace quillmere::gallery
