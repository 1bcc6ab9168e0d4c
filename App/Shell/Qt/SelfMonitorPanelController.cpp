#include "App/Shell/Qt/SelfMonitorPanelController.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "App/Shell/Qt/SelfMonitorView.h"
#include "App/Shell/SelfMonitorModel.h"
#include "DesignSystem/Qt/ScreenFit.h"

namespace quillmere {

// The window: its close is the model's stop.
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
        // The window takes the content's size: 340 wide, as high as it is.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new SelfMonitorView(model_, this));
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

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted()) {
            model_->stop();
        }
    }

private:
    std::shared_ptr<SelfMonitorModel> model_;
};

SelfMonitorPanelController::SelfMonitorPanelController(std::shared_ptr<SelfMonitorModel> model)
    : model_(std::move(model)) {}

SelfMonitorPanelController::~SelfMonitorPanelController() { delete panel_.data(); }

QWidget& SelfMonitorPanelController::panel() {
    if (!panel_) {
        panel_ = new Panel(model_);
        panel_->adjustSize();
    }
    return *panel_;
}

void SelfMonitorPanelController::show() {
    // Returns at once: the window is up before the first reading arrives.
    model_->start();
    QWidget& window = panel();
    if (!window.isVisible()) {
        window.adjustSize();
        ScreenFit::place(window, window.size(), window.size(), false);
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
