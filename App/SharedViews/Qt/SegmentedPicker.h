#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QPushButton;

namespace quillmere {

// A row of joined, exclusive buttons that picks one of a few values (the
// History page's range, a ranking, a level). Shows the index it is given and
// reports the index the user picks; it never changes its own selection, the
// owner sets it again from its model. The label is kept for assistive tools
// only, which read the segments as the radio buttons of one group, the
// chosen one checked.
class SegmentedPicker final : public QWidget {
    Q_OBJECT

public:
    SegmentedPicker(std::string label, const std::vector<std::string>& titles, int selected,
                    bool small = false, QWidget* parent = nullptr);

    void setSelected(int index);
    int selected() const { return selected_; }
    QPushButton* segment(int index) const;

    std::function<void(int)> onPick;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Moves the keyboard from the segment at `from` as `key` asks, staying
    // within the picker.
    void step(int from, int key);
    // The chosen segment in the selection colours, so it stands out in dark
    // appearances too, where the style's pressed shade barely differs.
    void paintSegments();

    std::vector<QPushButton*> segments_;
    int selected_;
};

}  // namespace quillmere
