#pragma once

#include <QPointer>
#include <QMessageBox>

#include "App/Shell/UpdatePresenting.h"

namespace quillmere {

// The updater's windows: a found release is offered with its notes and one
// button that opens its https page in the browser; nothing is downloaded or
// installed by the app. Every text from the feed is plain text. One window at
// a time: a new one replaces the one before.
class QtUpdatePresenter final : public UpdatePresenting {
public:
    static constexpr const char* windowTitle = "Software Update";
    static constexpr const char* openPageButton = "Open Release Page";
    static constexpr const char* laterButton = "Not Now";

    QtUpdatePresenter() = default;
    ~QtUpdatePresenter() override;

    bool appIsActive() const override;
    void activateApp() override;
    void showUpdate(const UpdateRelease& release, const std::string& currentVersion,
                    std::function<void()> dismissed) override;
    void showUpToDate(const std::string& currentVersion) override;
    void showFailure(const std::string& sentence) override;

    // The window shown now, if any (for tests).
    QMessageBox* window() const { return window_.data(); }

    // The offer of `release`, not yet shown; the caller owns it.
    static QMessageBox* makeUpdateWindow(const UpdateRelease& release,
                                         const std::string& currentVersion);
    static QMessageBox* makeMessageWindow(QMessageBox::Icon icon, const QString& message);

private:
    void present(QMessageBox* box);

    QPointer<QMessageBox> window_;
};

}  // namespace quillmere
