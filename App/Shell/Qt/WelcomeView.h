#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "App/Foundation/ObserverToken.h"

class QCheckBox;
class QLabel;
class QHBoxLayout;

namespace quillmere {

class ProblemLine;
class SymbolIcon;
class WelcomeModel;

// The welcome window's content over WelcomeModel: the header, the card
// about the tray items (previews of the items that are on, the gestures, the
// hidden-items notice and the compact item), the card of opt-in switches,
// and the footer with "Open Overview" and "Done". Made once per opening and
// re-read whenever the model tells of a change.
class WelcomeView final : public QWidget {
    Q_OBJECT

public:
    WelcomeView(std::shared_ptr<WelcomeModel> model, std::function<void()> onOpenOverview,
                std::function<void()> onDone, QWidget* parent = nullptr);
    ~WelcomeView() override;

    const std::shared_ptr<WelcomeModel>& model() const { return model_; }

private:
    void sync();
    void syncPreviews();

    std::shared_ptr<WelcomeModel> model_;
    std::shared_ptr<WelcomeView*> self_;
    ObserverToken token_;

    QWidget* previews_ = nullptr;
    QHBoxLayout* previewLayout_ = nullptr;
    QLabel* notice_ = nullptr;
    SymbolIcon* noticeIcon_ = nullptr;
    QCheckBox* compact_ = nullptr;
    QCheckBox* recordHistory_ = nullptr;
    QCheckBox* rememberProcesses_ = nullptr;
    QCheckBox* analyze_ = nullptr;
    QCheckBox* notifications_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    QWidget* approvalRow_ = nullptr;
    ProblemLine* loginProblem_ = nullptr;
};

}  // namespace quillmere
