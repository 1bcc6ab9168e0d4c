#include "App/Shell/Qt/SelfMonitorPanelController.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "App/Shell/Qt/SelfMonitorView.h"
#include "App/Shell/SelfMonitorModel.h"
#include "DesignSystem/Qt/ScreenFit.h"

namespace quillmere {

// The window: its close is the model's stop. It takes the content's size,
// 340 wide and as high as the content, and grows as rows arrive (the
// scheduler's jobs come with the first reading). Placed again whenever the
// content changes size while it shows: kept whole inside the screen's usable
// area, moved the least; where that is lower than the content, the content
// scrolls.
class SelfMonitorPanelController::Panel final : public QWidget {
public:
    explicit Panel(std::shared_ptr<SelfMonitorModel> model)
        : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint),
          model_(std::move(model)) {
        setWindowTitle(QString::fromUtf8(title));
        setAccessibleName(QString::fromUtf8(title));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content keeps its own size; the window follows it.
        scroll_->setWidgetResizable(false);
        content_ = new SelfMonitorView(model_);
        scroll_->setWidget(content_);
        content_->installEventFilter(this);
        layout->addWidget(scroll_);
        // The desktop window's menu bar is not this window's: its Close
        // (Ctrl+W) does not reach here, so the window answers it itself, and
        // Escape, as a utility window does.
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, &QWidget::close);
        }
    }

    // Sized to the content and placed: centred while hidden, else where it
    // stands as far as the usable area allows.
    void fit() {
        ScreenFit::fitContent(*this, content_->size(),
                              style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == content_ && event->type() == QEvent::Resize && isVisible()) {
            fit();
        }
        return QWidget::eventFilter(watched, event);
    }

    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted()) {
            model_->stop();
        }
    }

private:
    std::shared_ptr<SelfMonitorModel> model_;
    QScrollArea* scroll_;
    SelfMonitorView* content_;
};

SelfMonitorPanelController::SelfMonitorPanelController(std::shared_ptr<SelfMonitorModel> model)
    : model_(std::move(model)) {}

SelfMonitorPanelController::~SelfMonitorPanelController() {
    delete panel_.data();
}

QWidget& SelfMonitorPanelController::panel() {
    if (!panel_) {
        panel_ = new Panel(model_);
        panel_->fit();
    }
    return *panel_;
}

QWidget* SelfMonitorPanelController::panelIfMade() const {
    return panel_.data();
}

void SelfMonitorPanelController::show() {
    // Returns at once: the window is up before the first reading arrives.
    model_->start();
    panel();
    Panel& window = *panel_;
    if (!window.isVisible()) {
        window.fit();
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void SelfMonitorPanelController::close() {
    if (panel_) {
        panel_->close();
    }
    // Stopping an idle model changes nothing; a model started without its
    // window ever appearing stops here too.
    model_->stop();
}

}  // namespace quillmere
