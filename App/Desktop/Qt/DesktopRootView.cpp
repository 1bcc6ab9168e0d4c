#include "App/Desktop/Qt/DesktopRootView.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <utility>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/DeleteHistoryBox.h"
#include "App/Desktop/Qt/DesktopSidebar.h"
#include "App/Desktop/Qt/PageKeyboardEntry.h"
#include "App/Desktop/Qt/PagePlace.h"
#include "App/Desktop/Qt/PlaceholderPage.h"
#include "App/Foundation/AccessibilityDisplayOptions.h"
#include "App/Foundation/AppSettings.h"
#include "App/Recording/HistoryController.h"
#include "DesignSystem/Qt/ChromeBackground.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// The clear layer over the window while the palette is open: a click on it
// closes the palette; assistive tools never land on it. It draws the shadow
// of the palette it holds, so the fade of the whole layer is the only
// graphics effect (Qt cannot nest them).
class PaletteBackdrop final : public QWidget {
public:
    PaletteBackdrop(std::function<void()> close, QWidget* parent)
        : QWidget(parent), close_(std::move(close)) {
        setAccessibleName(QString());
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const QWidget* panel : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (panel->isVisible()) {
                const ChromeBackground chrome{QRectF(panel->geometry()),
                                              Theme::CommandPalette::cornerRadius};
                chrome.paintShadow(painter);
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Clicks on the palette itself reach the palette, not this layer.
        if (childAt(event->position().toPoint()) == nullptr) {
            close_();
        }
    }

    void childEvent(QChildEvent* event) override {
        QWidget::childEvent(event);
        if (event->added() && event->child()->isWidgetType()) {
            event->child()->installEventFilter(this);
        }
    }

    // When a panel moves or changes size (the palette shrinks to its field
    // for Find Process), all that this layer painted for its old place, its
    // shadow around and below it included, is painted anew: left to Qt, the
    // old panel's shadow and edges stayed on the page beneath.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* panel = qobject_cast<QWidget*>(watched);
        if (panel != nullptr && panel->parent() == this) {
            switch (event->type()) {
                case QEvent::Resize:
                    update(shadowArea(
                        QRect(panel->pos(), static_cast<QResizeEvent*>(event)->oldSize())));
                    update(shadowArea(panel->geometry()));
                    break;
                case QEvent::Move:
                    update(shadowArea(
                        QRect(static_cast<QMoveEvent*>(event)->oldPos(), panel->size())));
                    update(shadowArea(panel->geometry()));
                    break;
                case QEvent::Show:
                case QEvent::Hide:
                    update(shadowArea(panel->geometry()));
                    break;
                default:
                    break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // What the shadow of a panel at `panel` covers, whole pixels included.
    static QRect shadowArea(const QRect& panel) {
        const int reach = static_cast<int>(std::ceil(ChromeBackground::shadowBlur / 2)) + 1;
        const int drop = static_cast<int>(std::ceil(ChromeBackground::shadowOffset));
        return panel.adjusted(-reach, -reach, reach, reach + drop);
    }

    std::function<void()> close_;
};

// The first control of `page` in Tab's order takes the keyboard.
bool focusFirstControl(QWidget* page, Qt::FocusReason reason) {
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(page)) {
            w->setFocus(reason);
            return true;
        }
    }
    return false;
}

}  // namespace

DesktopRootView::DesktopRootView(std::shared_ptr<DesktopSession> session, PageFactory pages,
                                 PaletteViewFactory paletteView, QWidget* parent)
    : QWidget(parent),
      session_(std::move(session)),
      pages_(pages ? std::move(pages)
                   : PageFactory([](DesktopSection section, DesktopSession&, QWidget* parent) {
                         return new PlaceholderPage(section, parent);
                     })),
      paletteView_(std::move(paletteView)),
      self_(std::make_shared<DesktopRootView*>(this)) {
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    sidebar_ = new DesktopSidebar(session_->hasBattery(), this);
    split->addWidget(sidebar_);
    detail_ = new QWidget(this);
    detail_->setObjectName(QStringLiteral("detail"));
    detailLayout_ = new QVBoxLayout(detail_);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    split->addWidget(detail_, 1);

    sidebar_->onSelect = [this](DesktopSection section) { session_->setSelection(section); };

    tokens_.push_back(session_->observe(DesktopSession::Property::selection, self_,
                                        [](DesktopRootView*& view) {
                                            view->sidebar_->showSelection(view->session_->selection());
                                            view->showPage();
                                        }));
    tokens_.push_back(session_->observe(DesktopSession::Property::palette, self_,
                                        [](DesktopRootView*& view) { view->updatePalette(); }));
    tokens_.push_back(session_->observe(DesktopSession::Property::processSearch, self_,
                                        [](DesktopRootView*& view) {
                                            if (view->overlay_) {
                                                view->searchedInPalette_ = true;
                                            }
                                        }));
    tokens_.push_back(session_->observe(DesktopSession::Property::confirmsHistoryDelete, self_,
                                        [](DesktopRootView*& view) { view->updateConfirmation(); }));
    if (const auto& settings = session_->services()->appSettings) {
        for (auto property : {AppSettings::Property::density, AppSettings::Property::chartPalette}) {
            tokens_.push_back(settings->observe(property, self_, [](DesktopRootView*& view) {
                view->applyEnvironment();
                view->scheduleRebuild();
            }));
        }
    }
    // Pages read reduce motion when they animate, so the open page stays.
    if (const auto& options = session_->services()->displayOptions) {
        tokens_.push_back(options->observers().add(
            self_, [](DesktopRootView*& view) { view->applyEnvironment(); }));
    }
    applyEnvironment();
    sidebar_->showSelection(session_->selection());
    showPage();
    updatePalette();
    updateConfirmation();
    // How the focus came to the control that has it, which a rebuilt page
    // repeats so that its ring shows as it did.
    qApp->installEventFilter(this);
}

DesktopRootView::~DesktopRootView() {
    for (auto& token : tokens_) {
        token.cancel();
    }
    self_.reset();
}

void DesktopRootView::applyEnvironment() {
    ViewEnvironment environment;
    if (const auto& settings = session_->services()->appSettings) {
        environment.density = settings->density();
        environment.chartPalette = settings->chartPalette();
    }
    if (const auto& options = session_->services()->displayOptions) {
        environment.reduceMotion = options->reduceMotion();
    }
    setViewEnvironment(*this, environment);
}

bool DesktopRootView::animatesPalette() const {
    return animatesPalette_ && !viewEnvironment(this).reduceMotion;
}

void DesktopRootView::showPage() {
    if (replacePage()) {
        focusPage(Qt::OtherFocusReason);
    }
}

void DesktopRootView::scheduleRebuild() {
    if (std::exchange(rebuildScheduled_, true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildScheduled_ = false;
            rebuildPage();
        },
        Qt::QueuedConnection);
}

void DesktopRootView::rebuildPage() {
    // The same page in the new environment, where the person was on it: as
    // far down, with the keyboard on the control that had it (the density
    // picker just used, say), else on the page as after any other change.
    std::optional<PagePlace> place;
    if (page_) {
        place = PagePlace::of(*page_, focusReason_);
    }
    const bool keyboardOnPage = replacePage();
    if (!page_) {
        return;
    }
    const bool restored = place && place->restore(*page_);
    if (keyboardOnPage && !restored) {
        focusPage(Qt::OtherFocusReason);
    }
}

bool DesktopRootView::replacePage() {
    // Only the selected page exists: the old one goes before the new one is
    // made. A page that goes with the keyboard (Show in History, a rebuild
    // for a new density) hands it to the page that comes, never to the
    // sidebar Qt would pass it to on the way.
    bool keyboardOnPage = false;
    if (page_) {
        QWidget* focused = window()->focusWidget();
        keyboardOnPage = focused && page_->isAncestorOf(focused);
        if (keyboardOnPage) {
            focused->clearFocus();
        }
        detailLayout_->removeWidget(page_);
        delete page_;
        page_ = nullptr;
    }
    page_ = pages_(session_->selection(), *session_, detail_);
    if (page_) {
        detailLayout_->addWidget(page_);
    }
    return keyboardOnPage && page_;
}

void DesktopRootView::givePageTheKeyboard() {
    if (page_) {
        focusPage(Qt::ActiveWindowFocusReason);
    }
}

void DesktopRootView::focusPage(Qt::FocusReason reason) {
    // A page made a moment ago is shown by its layout only later.
    page_->show();
    // A page that places the keyboard itself names the control; the control
    // takes it straight away, so a screen reader hears it last.
    auto* entry = dynamic_cast<PageKeyboardEntry*>(page_);
    if (QWidget* control = entry ? entry->keyboardEntry() : nullptr) {
        control->setFocus(reason);
        return;
    }
    // Otherwise its first control, never the page as a whole.
    if (!focusFirstControl(page_, reason == Qt::OtherFocusReason ? Qt::TabFocusReason : reason)) {
        page_->setFocus(reason);
    }
}

bool DesktopRootView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        focusReason_ = static_cast<QFocusEvent*>(event)->reason();
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopRootView::updatePalette() {
    const auto& palette = session_->palette();
    if (!palette) {
        if (overlay_) {
            QWidget* closing = overlay_;
            overlay_ = nullptr;
            returnFocusFromPalette();
            if (animatesPalette() && closing->isVisible()) {
                auto* effect = new QGraphicsOpacityEffect(closing);
                closing->setGraphicsEffect(effect);
                auto* fade = new QPropertyAnimation(effect, "opacity", closing);
                fade->setDuration(static_cast<int>(Theme::Motion::panelDuration * 1000));
                fade->setStartValue(1.0);
                fade->setEndValue(0.0);
                connect(fade, &QPropertyAnimation::finished, closing, &QObject::deleteLater);
                closing->setAttribute(Qt::WA_TransparentForMouseEvents);
                fade->start();
            } else {
                // The backdrop may be closing from inside its own click.
                closing->hide();
                closing->deleteLater();
            }
        }
        return;
    }
    if (overlay_) {
        overlay_->hide();
        overlay_->deleteLater();
    } else {
        // The window's own focus, also while it is not active yet (opened
        // from outside with the palette): where the keyboard will be.
        focusBeforePalette_ = window()->focusWidget();
        pageBeforePalette_ = page_;
        keyboardOnPage_ = page_ && page_->isAncestorOf(focusBeforePalette_);
        searchedInPalette_ = false;
    }
    std::weak_ptr<DesktopSession> weak = session_;
    auto close = [weak] {
        if (auto session = weak.lock()) {
            session->setPalette(nullptr);
        }
    };
    overlay_ = new PaletteBackdrop(close, this);
    overlay_->setGeometry(rect());
    if (paletteView_) {
        if (QWidget* view = paletteView_(*palette, close, overlay_)) {
            const int width = static_cast<int>(Theme::CommandPalette::width);
            view->adjustSize();
            view->setGeometry((overlay_->width() - width) / 2,
                              static_cast<int>(Theme::CommandPalette::topInset), width,
                              view->sizeHint().height());
        }
    }
    overlay_->show();
    overlay_->raise();
    if (animatesPalette()) {
        auto* effect = new QGraphicsOpacityEffect(overlay_);
        overlay_->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", overlay_);
        fade->setDuration(static_cast<int>(Theme::Motion::panelDuration * 1000));
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The effect goes once the fade is over, so the palette draws plainly.
        connect(fade, &QPropertyAnimation::finished, overlay_, [overlay = overlay_] {
            overlay->setGraphicsEffect(nullptr);
        });
        fade->start();
    }
}

void DesktopRootView::returnFocusFromPalette() {
    // A page the palette brought up or searched (Find Process) takes the
    // keyboard, and hands it to its first control (the Processes search);
    // so does the page whose control had it when that control went while the
    // palette was open: the page knows which control took its place.
    // Otherwise the keyboard goes back where it was before the palette
    // opened.
    const bool pageChanged = page_ && page_ != pageBeforePalette_.data();
    const bool backThere = focusBeforePalette_ && focusBeforePalette_->isVisible() &&
                           isAncestorOf(focusBeforePalette_);
    if (page_ && (pageChanged || searchedInPalette_ || (keyboardOnPage_ && !backThere))) {
        focusPage(Qt::OtherFocusReason);
    } else if (backThere) {
        focusBeforePalette_->setFocus(Qt::OtherFocusReason);
    }
    focusBeforePalette_ = nullptr;
    pageBeforePalette_ = nullptr;
    keyboardOnPage_ = false;
    searchedInPalette_ = false;
}

void DesktopRootView::updateConfirmation() {
    const auto& history = session_->services()->history;
    if (!session_->confirmsHistoryDelete() || !history) {
        // Without history control nothing can be shown; the flag stays as set.
        return;
    }
    if (confirmation_) {
        return;
    }
    std::weak_ptr<DesktopSession> weakSession = session_;
    confirmation_ = DeleteHistoryBox::open(history, this, [weakSession] {
        if (auto session = weakSession.lock()) {
            session->setConfirmsHistoryDelete(false);
        }
    });
}

void DesktopRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (overlay_) {
        overlay_->setGeometry(rect());
        for (QWidget* child : overlay_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const int width = static_cast<int>(Theme::CommandPalette::width);
            child->setGeometry((overlay_->width() - width) / 2,
                               static_cast<int>(Theme::CommandPalette::topInset), width,
                               child->height());
        }
    }
}

void DesktopRootView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The detail column lies on the window colour; the sidebar draws its own.
    p.fillRect(detail_->geometry(), toQColor(Theme::Surface::window()));
}

}  // namespace quillmere
