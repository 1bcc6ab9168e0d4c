#pragma once

#include <QFont>
#include <QWidget>

#include "Core/DisplayValue.h"

namespace quillmere {

// A module's large value: the number in the hero (or display) font and the
// unit after it, smaller and secondary, on one baseline; tight against the
// number when the unit is attached ("42%"), 2 points after it otherwise
// ("5.1 GB"). A placeholder shows the dash alone.
class HeroValue final : public QWidget {
    Q_OBJECT

public:
    enum class Size { hero, display };

    HeroValue(DisplayValue value, Size size, QWidget* parent = nullptr);

    void setValue(DisplayValue value);
    const DisplayValue& value() const { return value_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DisplayValue value_;
    QFont numberFont_;
    QFont unitFont_;
};

}  // namespace quillmere
