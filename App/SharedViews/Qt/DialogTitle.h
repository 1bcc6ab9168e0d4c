#pragma once

class QMessageBox;
class QString;

namespace quillmere {

// What a dialog needs so that a window manager shows its title whole: window
// managers draw the title themselves, beside their own buttons, and cut it
// ("Delete al…d history?") when the window is narrow. Qt sizes a message
// box by its text and guesses the title's room from the text alone.
struct DialogTitle {
    // The width a title bar needs to show `title` whole: the text in the
    // headline font, room for the window manager's buttons and its margins.
    static int barWidth(const QString& title);

    // Keeps `box` at least as wide as its title needs in a title bar, as
    // far as its screen allows, whatever Qt's own sizing makes of it. Call
    // it once the title is set.
    static void keepWhole(QMessageBox& box);
};

}  // namespace quillmere
