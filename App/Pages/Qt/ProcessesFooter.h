#pragma once

#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;

namespace quillmere {

// The Processes page's footer: the label, the count of what could not be
// read and the note, on one line while they fit. A narrower page first moves
// the note to a line of its own, then the count, which wraps there if the
// page is narrower still.
class ProcessesFooter final : public QWidget {
public:
    ProcessesFooter(QWidget* label, QLabel* count, QLabel* note, QWidget* parent);

    // Places the parts again, after a text changed.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The line each movable part stands on, from 0.
    struct Lines {
        int count = 0;
        int note = 0;
        bool operator==(const Lines&) const = default;
    };

    Lines linesFor(int width) const;
    void place(Lines lines);

    QWidget* label_;
    QLabel* count_;
    QLabel* note_;
    QGridLayout* grid_;
    std::optional<Lines> lines_;
};

}  // namespace quillmere
