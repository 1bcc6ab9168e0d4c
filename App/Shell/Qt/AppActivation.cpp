#include "App/Shell/Qt/AppActivation.h"

#include <QGuiApplication>

#include <vector>

namespace quillmere {

namespace {

class ActivationObservation final : public SystemEvents::Observation {
public:
    explicit ActivationObservation(std::function<void()> remove) : remove_(std::move(remove)) {}
    ~ActivationObservation() override { remove_(); }

private:
    std::function<void()> remove_;
};

}  // namespace

AppActivation::AppActivation(QObject* parent) : QObject(parent) {
    // Only the change to active counts: moving focus between the app's own
    // windows keeps the state as it is.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    activated();
                }
            });
}

AppActivation::~AppActivation() = default;

std::unique_ptr<SystemEvents::Observation> AppActivation::observe(std::function<void()> handler) {
    const std::uint64_t id = handlers_->next++;
    handlers_->byID.emplace(id, std::move(handler));
    return std::make_unique<ActivationObservation>([weak = std::weak_ptr<Handlers>(handlers_), id] {
        if (const auto handlers = weak.lock()) {
            handlers->byID.erase(id);
        }
    });
}

void AppActivation::activated() {
    // A handler may end its own observation or another's while this runs.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, handler] : handlers_->byID) {
        ids.push_back(id);
    }
    for (const std::uint64_t id : ids) {
        const auto found = handlers_->byID.find(id);
        if (found != handlers_->byID.end()) {
            const auto handler = found->second;
            handler();
        }
    }
}

}  // namespace quillmere
