#pragma once

#include <QColor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>
#include <set>
#include <string>

#include "App/MenuBar/StatusBarHost.h"
#include "App/MenuBar/StatusItemHost.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"

namespace quillmere {

// A status item in an old-style (XEmbed) system tray, for desktops without a
// StatusNotifierItem watcher. Such trays give every icon a square cell, so
// the item is drawn square with the value inside; unlike a D-Bus tray they
// say where the icon is, so the item can be measured. Qt reports no point
// with a click: the popover opens under the icon. Main thread only.
class TrayIconStatusItemHost final : public StatusItemHost {
public:
    TrayIconStatusItemHost(const StatusItemIdentity& identity, PanelInk panelInk);
    ~TrayIconStatusItemHost() override;

    void setEvents(std::weak_ptr<Events> events) override { events_ = std::move(events); }
    bool hasButton() const override { return !removed_; }
    void setRenderer(const RendererSpec& spec, ItemStyle style) override;
    double rendererWidth() const override;
    void setLength(double length) override { length_ = length; }
    double length() const override { return length_; }
    void setAutosaveName(const std::string&) override {}
    void setRemovalAllowed(bool) override {}
    bool isVisible() const override { return visible_; }
    void setVisible(bool visible) override;
    void draw(const ItemContent& content) override;
    void setAccessibilityLabel(const std::string& label) override;
    void showMenu(const TrayMenu& menu) override;
    void menuChanged() override {}
    void remove() override;
    ItemGeometry measure() const override;

    // Draws in `ink` from now on, redrawn at once when it changed.
    void setPanelInk(const PanelInk& ink);

    // The items of one tray, so that a change of ink reaches each of them.
    using Registry = std::set<TrayIconStatusItemHost*>;
    void joinRegistry(std::shared_ptr<Registry> registry);

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void rebuildMenu();

    std::string caption_;  // over the value in the square cell
    PanelInk panelInk_;
    std::weak_ptr<Events> events_;
    std::unique_ptr<StatusItemRenderer> renderer_;
    QSystemTrayIcon icon_;
    QMenu contextMenu_;
    double length_ = 0;
    bool visible_ = true;
    bool removed_ = false;
    std::weak_ptr<Registry> registry_;
};

// XEmbed trays, through QSystemTrayIcon.
class TrayIconStatusBarHost final : public StatusBarHost {
public:
    explicit TrayIconStatusBarHost(PanelInk panelInk) : panelInk_(panelInk) {}
    std::unique_ptr<StatusItemHost> addItem(const StatusItemIdentity& identity) override;
    void setPanelInk(const PanelInk& ink) override;
    StatusItemPresentation presentation() const override {
        return StatusItemPresentation::squareValue;
    }

private:
    PanelInk panelInk_;
    std::shared_ptr<TrayIconStatusItemHost::Registry> items_ =
        std::make_shared<TrayIconStatusItemHost::Registry>();
};

}  // namespace quillmere
