#pragma once

#include <QDialog>

namespace quillmere {

// The window of the main menu's "About Quillmere": the app's icon, its name
// and, when the build carries one, its version, over an OK button.
//
// Window managers draw the title themselves, beside their own buttons, and
// cut it when the window is narrow; the box is therefore at least as wide as
// its title needs in a title bar, and never narrower than a popover.
class AboutBox final : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    // This build's version (QUILLMERE_APP_VERSION, the project's version
    // unless a distribution sets another): the box shows it, --version
    // prints it and the application object carries it.
    static QString aboutVersion();
};

}  // namespace quillmere
