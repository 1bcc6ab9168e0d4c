/*
 * Checks the gallery's registry and its plain palettes. Two entries are registered while the
 * program starts; the first test reads them back through entries() and makes one for the dark
 * appearance. The second test tries areas and names that cannot serve in a path, and the third
 * switches the application palette and reads its colours.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <stdexcept>

#include "tests/SupportQt/Gallery.h"

namespace quillmere::gallery {
namespace {

// Entries registered by this test binary only; the gallery program has its own.
const Registration second{"Zeta", "b-entry", [](const Context&) { return Subject{QImage()}; }};
// Defined after `second`, and objects in one source file are initialised in order of definition,
// so registration order differs from the sorted order expected below.
const Registration first{"Alpha", "entry", [](const Context& context) {
    return Subject{std::make_unique<QLabel>(context.isDark() ? "dark" : "light")};
}};

TEST(GalleryTests, EntriesComeInAreaAndNameOrderAndAreMadePerAppearance) {
    const auto all = entries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].area + "/" + all[0].name, "Alpha/entry");
    EXPECT_EQ(all[1].area + "/" + all[1].name, "Zeta/b-entry");
    auto made = all[0].make(Context{Appearance::dark});
    auto* label = dynamic_cast<QLabel*>(std::get<std::unique_ptr<QWidget>>(made).get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "dark");
}

TEST(GalleryTests, NamesThatCannotBeFileNamesAreRefused) {
    const auto make = [](const Context&) { return Subject{QImage()}; };
    for (const auto& [area, name] : {std::pair{"", "x"}, {"Area", ""}, {"Area", "../x"},
                                     {"Ar/ea", "x"}, {"Area", "with space"}}) {
        SCOPED_TRACE(std::string(area) + "|" + name);
        EXPECT_THROW(Registration(area, name, make), std::invalid_argument);
    }
}

TEST(GalleryTests, WithoutAHandlerThePlainPaletteFollowsTheAppearance) {
    applyAppearance(Appearance::light);
    const QColor light = QApplication::palette().color(QPalette::Window);
    applyAppearance(Appearance::dark);
    const QColor dark = QApplication::palette().color(QPalette::Window);
    const QColor darkText = QApplication::palette().color(QPalette::WindowText);
    // Back to light, so tests that run later in this process do not start with the dark palette.
    applyAppearance(Appearance::light);
    EXPECT_GT(light.lightness(), 200);
    EXPECT_LT(dark.lightness(), 60);
    EXPECT_GT(darkText.lightness(), 200);
}

}  // namespace
}  // namespace quillmere::gallery
