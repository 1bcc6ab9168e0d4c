#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace quillmere {

class ModulePage;

// What the Power, Sensors and GPU pages share in building their widgets.
namespace SiliconPageLayout {

// Blocks stacked at the density's spacing, kept at the top of a card that a
// card row stretches to its neighbour's height.
QWidget* column(const std::vector<QWidget*>& blocks, QWidget* parent);

// A page's detail that is updated in place. Its widgets are built from a
// state; while the state keeps its shape (the same rows, notices and notes,
// only other figures) a new state only runs the setters the build recorded.
// A new shape (a feed that fails or comes back, a fan that appears) builds
// the widgets again, which happens rarely.
template <class State>
class LiveDetail final : public QWidget {
public:
    using Updater = std::function<void(const State&)>;
    // Makes the detail's one child for a state, recording its updaters.
    using Build = std::function<QWidget*(const State&, LiveDetail& detail)>;
    // Everything about a state that decides which widgets exist.
    using Shape = std::function<std::string(const State&)>;

    LiveDetail(Build build, Shape shape, const State& state, QWidget* parent)
        : QWidget(parent), build_(std::move(build)), shape_(std::move(shape)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        update(state);
    }

    void update(const State& state) {
        const std::string shape = shape_(state);
        if (content_ && shape == currentShape_) {
            for (const auto& updater : updaters_) {
                updater(state);
            }
            return;
        }
        updaters_.clear();
        delete content_;
        content_ = build_(state, *this);
        layout()->addWidget(content_);
        content_->show();  // at once, not on the next turn of the event loop
        currentShape_ = shape;
    }

    void onUpdate(Updater updater) { updaters_.push_back(std::move(updater)); }
    QWidget* content() const { return content_; }

private:
    Build build_;
    Shape shape_;
    std::string currentShape_;
    QWidget* content_ = nullptr;
    std::vector<Updater> updaters_;
};

// Joins texts into one shape key.
std::string shapeKey(const std::vector<std::string>& parts);

}  // namespace SiliconPageLayout

}  // namespace quillmere
