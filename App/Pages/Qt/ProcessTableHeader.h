#pragma once

#include <QHeaderView>

namespace quillmere {

// The column header, which the keyboard reaches too: Tab stops on it, Left
// and Right (Home and End) move between the columns, and Space or Return
// sorts by the column as a click on it does. It starts on the column the
// table is sorted by, and rings the column it is on in the focus colour.
// To assistive tools it is described as the column it is on and, for the
// column the rows are sorted by, their direction; while it has the focus, a
// move to another column and a new order are announced.
class ProcessTableHeader final : public QHeaderView {
public:
    explicit ProcessTableHeader(QWidget* parent);

    int focusedSection() const { return focused_; }

    void setModel(QAbstractItemModel* model) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // Puts the keyboard on `section`; `told` announces the column reached.
    void moveTo(int section, bool told);
    void describeFocused();
    void announceFocused() const;

    int focused_ = 0;
};

}  // namespace quillmere
