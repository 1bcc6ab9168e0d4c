#include "App/SharedViews/Qt/SegmentedPicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <functional>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

namespace {

// One choice of the picker: a button drawn as a segment. The arrow keys,
// Home and End move the keyboard along the choices, as in a group of radio
// buttons, and at either end stay on it; a button would hand them on to the
// next control, as Tab does.
class Segment final : public QPushButton {
    Q_OBJECT

public:
    Segment(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

    std::function<void(int key)> onStep;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (event->modifiers() == Qt::NoModifier && onStep) {
                    onStep(event->key());
                    return;
                }
                break;
            default:
                break;
        }
        QPushButton::keyPressEvent(event);
    }
};

// A segment to a screen reader: one choice of several, a radio button that
// is checked while it is the chosen one. Qt reads a checkable push button as
// a check box, which says each choice is on or off by itself.
class SegmentAccessible final : public QAccessibleWidget {
public:
    explicit SegmentAccessible(Segment* segment)
        : QAccessibleWidget(segment, QAccessible::RadioButton), segment_(segment) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && segment_->accessibleName().isEmpty()) {
            return segment_->text();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = segment_->isChecked();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            segment_->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    Segment* segment_;
};

QAccessibleInterface* segmentAccessibleFactory(const QString& className, QObject* object) {
    if (!object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String(Segment::staticMetaObject.className())) {
        return new SegmentAccessible(static_cast<Segment*>(object));
    }
    // The segments' group, named by the picker's label: a screen reader
    // names it as the keyboard comes into it, and says which of how many
    // choices the keyboard is on. (Not a label of each choice too: Orca,
    // which knows a radio button's group only by a relation Qt cannot give,
    // then said the group's name again at every choice.)
    if (className == QLatin1String(SegmentedPicker::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    }
    return nullptr;
}

}  // namespace

SegmentedPicker::SegmentedPicker(std::string label, const std::vector<std::string>& titles,
                                 int selected, bool small, QWidget* parent)
    : QWidget(parent), selected_(selected) {
    static const bool installed = [] {
        QAccessible::installFactory(segmentAccessibleFactory);
        return true;
    }();
    (void)installed;
    setAccessibleName(QString::fromStdString(label));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* button = new Segment(QString::fromStdString(titles[i]), this);
        button->setCheckable(true);
        button->setAutoExclusive(false);
        button->setFocusPolicy(Qt::TabFocus);
        if (small) {
            button->setFont(Theme::Typography::caption());
        }
        const int index = static_cast<int>(i);
        button->onStep = [this, index](int key) { step(index, key); };
        connect(button, &QPushButton::clicked, this, [this, index] {
            // The model decides: the button shows what it holds.
            setSelected(selected_);
            if (onPick && index != selected_) {
                onPick(index);
            }
        });
        row->addWidget(button);
        segments_.push_back(button);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSelected(selected);
}

void SegmentedPicker::setSelected(int index) {
    selected_ = index;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        segments_[i]->setChecked(static_cast<int>(i) == index);
    }
    paintSegments();
}

void SegmentedPicker::step(int from, int key) {
    const int last = static_cast<int>(segments_.size()) - 1;
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int to = from;
    switch (key) {
        case Qt::Key_Left:
            to = mirrored ? from + 1 : from - 1;
            break;
        case Qt::Key_Right:
            to = mirrored ? from - 1 : from + 1;
            break;
        case Qt::Key_Up:
            to = from - 1;
            break;
        case Qt::Key_Down:
            to = from + 1;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = last;
            break;
        default:
            return;
    }
    to = std::clamp(to, 0, last);
    if (to != from) {
        segments_[static_cast<std::size_t>(to)]->setFocus(to > from ? Qt::TabFocusReason
                                                                    : Qt::BacktabFocusReason);
    }
}

void SegmentedPicker::paintSegments() {
    const QColor fill = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    const QColor text = toQColor(DynamicColor::system(&SystemColors::alternateSelectedControlText));
    for (auto* segment : segments_) {
        QPalette colours = palette();
        if (segment->isChecked()) {
            colours.setColor(QPalette::Button, fill);
            colours.setColor(QPalette::ButtonText, text);
        }
        segment->setPalette(colours);
    }
}

void SegmentedPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        paintSegments();
    }
}

QPushButton* SegmentedPicker::segment(int index) const {
    return index >= 0 && index < static_cast<int>(segments_.size())
               ? segments_[static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace quillmere

#include "SegmentedPicker.moc"
