// What a symbol icon and a dialog button's icon cost to paint: toolbar,
// popover and dialog buttons repaint their icons on every hover, press and
// focus change, and a popover holds dozens of them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <cstdlib>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {
namespace {

// A 16-point icon in a 22-point button at a device pixel ratio (1 or 2),
// drawn as a button's style draws it (`pixmap`: QIcon::pixmap, then the
// pixmap) or as an item view's delegate does (`paint`: QIcon::paint).
struct Button {
    enum Path { pixmap = 0, paint = 1 };

    QImage image;
    QRect rect{3, 3, 16, 16};
    int ratio;
    Path path;

    explicit Button(const benchmark::State& state)
        : image(22 * static_cast<int>(state.range(0)), 22 * static_cast<int>(state.range(0)),
                QImage::Format_ARGB32_Premultiplied),
          ratio(static_cast<int>(state.range(0))),
          path(static_cast<Path>(state.range(1))) {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
    }
    void draw(const QIcon& icon) {
        QPainter painter(&image);
        if (path == pixmap) {
            painter.drawPixmap(rect.topLeft(), icon.pixmap(rect.size(), ratio));
        } else {
            icon.paint(&painter, rect);
        }
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
};

QIcon cpuIcon() {
    return SymbolImages::icon("cpu", 16, DynamicColor::system(&SystemColors::label),
                              DynamicColor::system(&SystemColors::tertiaryLabel));
}

// The same icon drawn again in the same ink: a hover or a repaint.
void BM_SymbolIconRepaint(benchmark::State& state) {
    ApplicationAppearance::apply(Appearance::light());
    Button button(state);
    const QIcon icon = cpuIcon();
    button.draw(icon);
    for (auto _ : state) {
        button.draw(icon);
    }
}
BENCHMARK(BM_SymbolIconRepaint)->ArgNames({"ratio", "path"})->ArgsProduct({{1, 2}, {0, 1}});

// The first draw of a new icon: the drawing rendered in its ink, what a
// draw costs when nothing drawn before can serve it.
void BM_SymbolIconFirstDraw(benchmark::State& state) {
    ApplicationAppearance::apply(Appearance::light());
    Button button(state);
    for (auto _ : state) {
        state.PauseTiming();
        const QIcon icon = cpuIcon();
        state.ResumeTiming();
        button.draw(icon);
    }
}
BENCHMARK(BM_SymbolIconFirstDraw)->ArgNames({"ratio", "path"})->ArgsProduct({{1, 2}, {0, 1}});

// A dialog button's standard icon (OK), in the button's ink, drawn again:
// the style's icon filled with the palette's button text colour.
void BM_DialogButtonIconRepaint(benchmark::State& state) {
    ApplicationAppearance::apply(Appearance::light());
    Button button(state);
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DialogOkButton);
    button.draw(icon);
    for (auto _ : state) {
        button.draw(icon);
    }
}
BENCHMARK(BM_DialogButtonIconRepaint)->ArgNames({"ratio", "path"})->ArgsProduct({{1, 2}, {0, 1}});

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
