#pragma once

#include <QWidget>

#include <vector>

#include "App/Desktop/ModulePageLayout.h"
#include "App/SharedViews/Qt/StatBlocks.h"

class QBoxLayout;

namespace quillmere {

// The large figures of a module page with the key figures beside them (on
// their bottom edge, after a spacer of at least 24 points) when that fits the
// width, else below them. Each figure is an optional section label, the value
// in the display size and an optional one-line caption, read as one element.
class HeroRow final : public QWidget {
    Q_OBJECT

public:
    HeroRow(std::vector<HeroItem> heroes, std::vector<StatBlocks::Item> kpis,
            QWidget* parent = nullptr);
    ~HeroRow() override;

    // New figures in place: the same number of heroes with the same parts
    // only change their texts.
    void setContent(const std::vector<HeroItem>& heroes, std::vector<StatBlocks::Item> kpis);

    bool isWide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Figure;
    static Figure makeFigure(const HeroItem& item, QWidget* parent);
    void arrange(bool wide);
    void refit(int width);

    QWidget* heroes_;
    std::vector<Figure> figures_;
    StatBlocks* kpis_ = nullptr;
    QBoxLayout* box_;
    bool wide_ = true;
};

}  // namespace quillmere
