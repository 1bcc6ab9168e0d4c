/*
 * Registers pictures of the settings page and the welcome view with the gallery, under the group
 * "Shell". Each entry's callback builds a fresh sample of services, brings it into the state to be
 * shown, and only then builds the view over it inside a holder widget. The holder owns the view
 * through Qt's parent link and shares ownership of the sample.
 */
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "App/Shell/Qt/QtWelcomeWindow.h"
#include "App/Shell/Qt/SettingsPage.h"
#include "App/Shell/Qt/WelcomeView.h"
#include "App/Shell/WelcomeModel.h"
#include "DesignSystem/Theme.h"
#include "tests/Shell/SettingsSample.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using testing::SettingsSample;

// A widget that keeps the services it shows alive for as long as it lives.
template <class View>
class Holding final : public QWidget {
public:
    explicit Holding(std::shared_ptr<SettingsSample> sample) : sample_(std::move(sample)) {}
    std::shared_ptr<SettingsSample> sample_;
};

// With everything set, the page shows history, a listening endpoint, an available update, a
// switched-off module and a clipped menu bar item. Otherwise it shows defaults and no updater.
std::unique_ptr<QWidget> settingsPage(bool everything, int width, int height) {
    auto sample = std::make_shared<SettingsSample>();
    if (everything) {
        sample->writeHistory();
        sample->settings->setHistoryEnabled(true);
        sample->listen();
        sample->updates->version = "2.1";
        sample->updates->last = std::chrono::system_clock::from_time_t(1'765'700'000);
        sample->menuBarSettings->setEnabled(false, MenuBarModule::battery);
        ClippingState hidden;
        hidden.itemCount = 4;
        hidden.hiddenCount = 1;
        sample->menuBar->clipping().setState(hidden);
    } else {
        // Taken away before the page is built, since the page's sections depend on the services
        // that exist.
        sample->services->updates = nullptr;
    }
    auto holder = std::make_unique<Holding<SettingsPage>>(sample);
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(sample->services, holder.get());
    layout->addWidget(page);
    // The stored history size and the login item's status are read when the page appears, not when
    // its model is made. Without this call the picture would show them unread.
    page->model().refreshOnAppear();
    // The whole form, not the first screenful: a tall viewport.
    holder->resize(width, height);
    return holder;
}

std::unique_ptr<QWidget> welcome(bool compact, int hidden) {
    auto sample = std::make_shared<SettingsSample>();
    sample->menuBarSettings->setCompactEnabled(compact);
    // The count is captured by value, because the model keeps the callback beyond this function's
    // return.
    auto model = WelcomeModel::create(sample->services, [hidden] { return hidden; });
    model->refresh();
    auto holder = std::make_unique<Holding<WelcomeView>>(sample);
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WelcomeView(model, {}, {}, holder.get()));
    holder->resize(static_cast<int>(Theme::Welcome::width), 900);
    return holder;
}

// These objects are not used by name; they take effect by being constructed at start-up. The
// widget itself is built later, when the callback is called.
const gallery::Registration settingsFull{
    "Shell", "settings-page",
    [](const gallery::Context&) { return gallery::Subject{settingsPage(true, 880, 1150)}; }};
const gallery::Registration settingsPlain{
    "Shell", "settings-page-without-updater",
    [](const gallery::Context&) { return gallery::Subject{settingsPage(false, 720, 920)}; }};
const gallery::Registration welcomeFresh{
    "Shell", "welcome", [](const gallery::Context&) { return gallery::Subject{welcome(false, 0)}; }};
const gallery::Registration welcomeHidden{
    "Shell", "welcome-hidden-items",
    [](const gallery::Context&) { return gallery::Subject{welcome(false, 2)}; }};

}  // namespace
}  // namespace quillmere
