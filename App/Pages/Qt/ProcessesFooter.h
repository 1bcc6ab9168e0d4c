#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;

namespace quillmere {

// The Processes page's footer: the label and the count in a row with the
// note at the far end when everything fits, else the note on a line of its
// own. Without a note there is nothing to move.
class ProcessesFooter final : public QWidget {
public:
    ProcessesFooter(QWidget* label, QLabel* count, QLabel* note, QWidget* parent);

    bool isWide() const { return wide_; }

    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitsInOneRow(int width) const;
    void place(bool wide);

    QWidget* label_;
    QLabel* count_;
    QLabel* note_;
    QGridLayout* grid_;
    bool wide_ = false;
};

}  // namespace quillmere
