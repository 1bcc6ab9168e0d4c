#pragma once

#include <QLabel>
#include <QWidget>

#include <memory>

#include "App/Foundation/ObserverToken.h"
#include "App/Shell/SelfMonitorContent.h"

class QGridLayout;
class QVBoxLayout;

namespace quillmere {

class SelfMonitorModel;

// The self-monitor panel's content, 340 points wide: the app's CPU now, the
// last minute's mean and peak, its memory and wakeups, the scheduler's
// sampling jobs, and the reason when a reading is missing. Shows what
// SelfMonitorContent makes of the model, in the user's locale, and re-reads
// it whenever the model changes. Its height follows what it shows.
class SelfMonitorView final : public QWidget {
public:
    static constexpr int fixedWidth = 340;

    explicit SelfMonitorView(std::shared_ptr<SelfMonitorModel> model, QWidget* parent = nullptr);
    ~SelfMonitorView() override;

    // The formats of the current locale (QLocale's default).
    static SelfMonitorContent::Formats localeFormats();

    const SelfMonitorContent& content() const { return content_; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyTones();
    QWidget* header() const;

    std::shared_ptr<SelfMonitorModel> model_;
    // Lets the model's notices find the view only while it exists.
    std::shared_ptr<SelfMonitorView*> self_;
    ObserverToken token_;
    SelfMonitorContent content_;

    QLabel* heading_;
    QLabel* current_;
    std::vector<std::pair<QLabel*, QLabel*>> rows_;
    QLabel* timersHeading_;
    QWidget* timers_;
    QGridLayout* timersLayout_;
    QWidget* warning_;
    QLabel* warningSymbol_;
    QLabel* warningText_;
};

}  // namespace quillmere
