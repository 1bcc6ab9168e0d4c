#pragma once

#include <QWidget>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"

namespace quillmere {

class DesktopSession;
class TopList;

// The top-processes tile: the module's label over the busiest processes by
// CPU, five rows whatever the snapshot holds; a row opens its process on the
// Processes page. Its accessible name is everything it says (read through
// its tile).
class ProcessesTileContent final : public QWidget {
    Q_OBJECT

public:
    ProcessesTileContent(DesktopSession& session, Theme::ChartPalette palette,
                         Theme::Density density, QWidget* parent = nullptr);

    // Refills the rows from the session's newest snapshot.
    void refill();

    TopList* list() const { return list_; }

private:
    DesktopSession& session_;
    TopList* list_ = nullptr;
};

}  // namespace quillmere
