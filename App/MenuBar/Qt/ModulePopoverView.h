#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Foundation/ObserverToken.h"
#include "App/MenuBar/PopoverEnvironment.h"
#include "App/MenuBar/PopoverNotice.h"
#include "App/Models/PopoverSpec.h"
#include "App/SharedViews/Qt/TopList.h"

class QVBoxLayout;

namespace quillmere {

class LiveChartWidget;
class PopoverLayout;

// A module's popover as it is shown: the popover frame filled from the
// models, brought up to date whenever one of them publishes or the active
// insights change, so the figures, the notice line and the list stay
// current while it is open. The frame and what it holds are kept from one
// reading to the next: each reading sets only what changed, and only a part
// whose shape changed (the notice coming or going, another kind of stats) is
// made anew. So the keyboard focus, hover and press stay where they are and
// the popover keeps its size. The chart keeps its automatic scale between
// readings and redraws from the buffers in place.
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

    // Re-reads the models and sets what shows.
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
    // What makes a list another list rather than new rows of the same one.
    struct ListShape {
        std::string title;
        int placeholderRows = 0;
        bool showsIcons = false;
        std::string actionHint;

        friend bool operator==(const ListShape&, const ListShape&) = default;
    };

    void build(PopoverSpec spec);
    void updateNotice(const PopoverSpec& spec);
    void updateStats(const PopoverSpec::Stats& stats);
    void updateList(const std::optional<PopoverSpec::List>& list);
    std::optional<PopoverNotice> selectNotice(const PopoverSpec& spec) const;
    std::unique_ptr<TopList> makeList(const PopoverSpec::List& list);
    std::vector<TopList::Row> listRows(const std::vector<PopoverSpec::ListRow>& rows);
    const std::optional<QImage>& icon(const std::string& name);

    Make make_;
    PopoverEnvironment environment_;
    std::function<void()> onOpenWindow_;
    std::shared_ptr<Refresher> refresher_;
    std::vector<ObserverToken> tokens_;
    QVBoxLayout* stack_ = nullptr;
    LiveChartWidget* chart_ = nullptr;
    PopoverLayout* frame_ = nullptr;
    std::optional<ListShape> listShape_;
    // The theme's icons by name, looked up once for the popover's life.
    std::unordered_map<std::string, std::optional<QImage>> icons_;
};

}  // namespace quillmere
