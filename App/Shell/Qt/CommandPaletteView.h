#pragma once

#include <QLineEdit>
#include <QListView>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/DesktopRootView.h"
#include "App/Foundation/ObserverToken.h"
#include "App/Shell/CommandPaletteModel.h"
#include "App/Shell/PaletteAnnouncer.h"
#include "Platform/MainExecutor.h"

class QFrame;

namespace quillmere {

class PaletteResultsModel;

// The search field of the palette: Up and Down move the highlighted row,
// Return submits and Escape cancels; every other key edits the text. It
// takes the keyboard focus as soon as it is shown and keeps it: the field is
// the palette's one stop, so Tab and Shift+Tab stay on it rather than move
// into the window behind while the palette is drawn over it.
class PaletteField final : public QLineEdit {
    Q_OBJECT

public:
    explicit PaletteField(QWidget* parent = nullptr);

    std::function<void(int step)> onMove;
    std::function<void()> onSubmit;
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

// The ranked rows: at most nine visible, the rest scroll. The pointer
// moving onto a row highlights it (leaving it changes nothing), a click
// activates it; the highlighted row is
// scrolled into view whenever it changes. The list never takes the focus
// from the field.
class PaletteResults final : public QListView {
    Q_OBJECT

public:
    explicit PaletteResults(QWidget* parent = nullptr);

    // min(count, 9) rows of 28 points plus 4 points above and below.
    static int heightFor(int count);

    // The pointer moved onto `row`. Rows that come to lie under a pointer at
    // rest (the list appears, shrinks or scrolls under it) are not reported:
    // the highlight stays where typing and the arrows put it.
    std::function<void(int row)> onPointerMoved;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Where the pointer was last seen, on the whole screen.
    QPoint lastPointer_;
};

// The command palette over the top of the desktop window: a field with the
// mode's icon, and in commands mode a divider and the ranked results. It
// shows the model and forwards each key, hover and click to one model
// operation, closing the palette through `onClose` when the operation says
// so. The result count is announced for screen readers 0.4 seconds after it
// settles, the highlighted title at once when the arrows move it.
//
// 560 points wide; its height follows the content.
class CommandPaletteView final : public QWidget {
    Q_OBJECT

public:
    using Announce = std::function<void(const std::string&)>;

    // `announce` defaults to the screen-reader announcement.
    CommandPaletteView(std::shared_ptr<CommandPaletteModel> model, std::function<void()> onClose,
                       std::shared_ptr<MainExecutor> main, Announce announce = {},
                       QWidget* parent = nullptr);
    ~CommandPaletteView() override;

    // What the desktop window shows for an open palette: this view over
    // the session's palette model.
    static DesktopRootView::PaletteViewFactory factory(std::shared_ptr<MainExecutor> main);

    QSize sizeHint() const override;

    PaletteField* field() const { return field_; }
    PaletteResults* results() const { return results_; }
    QFrame* divider() const { return divider_; }
    // "prompt" (a command line's ">_") or "magnifyingglass".
    std::string modeSymbol() const;
    const std::shared_ptr<CommandPaletteModel>& model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showQuery();
    void showMode();
    void showResults();
    void showSelection();
    void move(int step);
    void submit();
    void cancel();
    void activate(int row);
    void closePalette();

    std::shared_ptr<CommandPaletteModel> model_;
    std::function<void()> onClose_;
    Announce announce_;
    std::unique_ptr<PaletteAnnouncer> announcer_;
    std::shared_ptr<CommandPaletteView*> self_;
    std::vector<ObserverToken> tokens_;
    QWidget* icon_ = nullptr;
    PaletteField* field_ = nullptr;
    QFrame* divider_ = nullptr;
    PaletteResults* results_ = nullptr;
    PaletteResultsModel* rows_ = nullptr;
};

}  // namespace quillmere
