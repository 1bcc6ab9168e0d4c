#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "App/Foundation/ObserverToken.h"
#include "App/MenuBar/PopoverEnvironment.h"
#include "App/Models/PopoverSpec.h"

class QVBoxLayout;

namespace quillmere {

class LiveChartWidget;
class PopoverLayout;

// A module's popover as it is shown: the popover frame filled from the
// models, rebuilt whenever one of them publishes or the active insights
// change, so the figures, the notice line and the list stay current while it
// is open. The chart is one widget for the popover's whole life: it keeps
// its automatic scale between readings and redraws from the buffers in
// place.
//
// The registrations end with the view. Main thread only.
class ModulePopoverView final : public QWidget {
    Q_OBJECT

public:
    // Held weakly by the models' observers; the view clears it as it goes.
    struct Refresher {
        ModulePopoverView* view = nullptr;
        void operator()() const;
    };
    using Make = std::function<PopoverSpec(Theme::ChartPalette)>;
    using Subscribe = std::function<ObserverToken(const std::shared_ptr<Refresher>&)>;

    ModulePopoverView(Make make, std::vector<Subscribe> subscriptions,
                      PopoverEnvironment environment, std::function<void()> onOpenWindow,
                      QWidget* parent = nullptr);
    ~ModulePopoverView() override;

    // Re-reads the models and rebuilds what shows.
    void refresh();

    LiveChartWidget* chart() const { return chart_; }
    PopoverLayout* frame() const { return frame_; }
    const PopoverEnvironment& environment() const { return environment_; }

    // Observing any model of the popover: `model->observe(owner, handle)`.
    template <class Model>
    static Subscribe follow(std::shared_ptr<Model> model) {
        return [model = std::move(model)](const std::shared_ptr<Refresher>& refresher) {
            return model->observe(refresher, [](Refresher& r) { r(); });
        };
    }

private:
    std::unique_ptr<QWidget> makeStats(const PopoverSpec::Stats& stats) const;
    std::unique_ptr<QWidget> makeList(const PopoverSpec::List& list) const;
    std::unique_ptr<QWidget> makeNotice(const PopoverSpec& spec) const;

    Make make_;
    PopoverEnvironment environment_;
    std::function<void()> onOpenWindow_;
    std::shared_ptr<Refresher> refresher_;
    std::vector<ObserverToken> tokens_;
    QVBoxLayout* stack_ = nullptr;
    LiveChartWidget* chart_ = nullptr;
    PopoverLayout* frame_ = nullptr;
};

}  // namespace quillmere
