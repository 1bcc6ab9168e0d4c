#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "App/Foundation/ObserverToken.h"
#include "App/Models/MenuBarModule.h"
#include "App/Shell/SettingsPageModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class QPushButton;
class QVBoxLayout;

namespace quillmere {

class MenuBarStylePreview;
class PageContainer;
class ProblemLine;
class SegmentedPicker;
struct DesktopServices;

// The desktop window's settings section: one scrolling form of sections in
// cards (General, Menu Bar, History, Metrics Endpoint, Updates, Appearance;
// the middle three only with their service). The widgets are made once and
// re-read from SettingsPageModel whenever it tells of a change, so a field
// being edited keeps its focus; every input goes straight to the model.
// Each time the page is shown the login item and the history size are read
// again.
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    SettingsPage(std::shared_ptr<DesktopServices> services, QWidget* parent = nullptr);
    ~SettingsPage() override;

    SettingsPageModel& model() { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ModuleWidgets {
        QWidget* row = nullptr;
        MenuBarStylePreview* preview = nullptr;
        QComboBox* picker = nullptr;
        QCheckBox* toggle = nullptr;
    };

    void buildGeneral(PageContainer& page);
    void buildMenuBar(PageContainer& page);
    void buildHistory(PageContainer& page);
    void buildEndpoint(PageContainer& page);
    void buildUpdates(PageContainer& page);
    void buildAppearance(PageContainer& page);
    void rebuildModuleRows();
    void orderFocusChain();
    void sync();
    void syncConfirmation();
    // `submitted`: Return was pressed, which also retries a failed start.
    void commitPort(bool submitted);

    std::shared_ptr<SettingsPageModel> model_;
    std::shared_ptr<SettingsPage*> self_;
    ObserverToken token_;

    // General.
    QCheckBox* launchAtLogin_ = nullptr;
    QWidget* approvalRow_ = nullptr;
    ProblemLine* loginProblem_ = nullptr;
    // Menu Bar.
    QWidget* noticeHolder_ = nullptr;
    QWidget* notice_ = nullptr;
    std::optional<SettingsPageModel::Notice> shownNotice_;
    QVBoxLayout* moduleLayout_ = nullptr;
    std::vector<MenuBarModule> shownModules_;
    std::map<MenuBarModule, ModuleWidgets> modules_;
    QCheckBox* compact_ = nullptr;
    // History.
    QCheckBox* recordHistory_ = nullptr;
    QCheckBox* rememberProcesses_ = nullptr;
    ProblemLine* historyState_ = nullptr;
    QLabel* storedSize_ = nullptr;
    QPushButton* deleteHistory_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    // Metrics Endpoint.
    QCheckBox* serveMetrics_ = nullptr;
    QLineEdit* port_ = nullptr;
    QWidget* addressRow_ = nullptr;
    QLabel* address_ = nullptr;
    ProblemLine* endpointProblem_ = nullptr;
    // Updates.
    QCheckBox* automaticChecks_ = nullptr;
    QWidget* available_ = nullptr;
    QLabel* availableText_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    // Appearance.
    SegmentedPicker* density_ = nullptr;
    QComboBox* chartColors_ = nullptr;
    PageContainer* container_ = nullptr;
};

}  // namespace quillmere
