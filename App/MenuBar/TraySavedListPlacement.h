#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// Ids of ours being brought into a tray's saved list (xfce4-panel's
// `known-items`) that other programs save whole too: the panel, and its user
// through the panel's settings. The store keeps the last list written and
// announces each change it takes, in the order it took them, but not
// necessarily before it answers the next call (xfconfd answers a reading
// first under load). So whether another program's save crossed ours is told
// by the lists' content and by the announcement of our own write, never by
// which of an announcement and an answer came first.
//
// xfconfd announces a change with the list it holds when it announces it:
// a save that our write replaced before xfconfd got round to announcing it
// is announced with our list, and what it held is lost to us too.
//
// Our Ids are the one being added and those added before whose items the
// tray shows: a save of the panel's built on a list older than one of our
// writes drops what that write added (the panel's Clear keeps the items it
// shows), and it goes back too.
//
// The list ends as the other programs last left it, their Ids in their
// order, with each of ours that it lacks where it stood when the list last
// held it (withItemRestored: the user may have moved it), else at its place
// among ours (withItemPlaced, left to right): an Id that our own write
// removed is put back, an Id another program removed stays removed, and one
// that our write brought back after another program removed it goes again.
//
//   TraySavedListPlacement placement(ours, ranked, before);
//   if (auto list = placement.read(stored)) {
//       write *list; hand every announced change to heard();
//       once the write is taken and announced() (or that is late),
//       read the list again: reread(now) is the next list to write, if any
//   }
class TraySavedListPlacement {
public:
    using Ids = std::vector<std::string>;

    // `ours` are the Ids of ours the list is to hold; `ranked` is every Id
    // of ours, left to right; `before` is the list as it last held every one
    // of ours it held (none: not known), in the order the user left it.
    TraySavedListPlacement(Ids ours, Ids ranked, Ids before = {});

    // The list as first read: the list to write, or none when it holds all
    // of ours (an Id in the list is never moved).
    std::optional<Ids> read(const Ids& list);
    // A change the store announced: the whole list as it took it (empty when
    // it removed the list).
    void heard(const Ids& list);
    // Whether the store has announced our last write. Every change it took
    // before that write has been announced by then, so what our write
    // replaced is known.
    bool announced() const { return announced_; }
    // The list as read again after our last write was taken: the next list to
    // write, or none when the list stands as it should.
    std::optional<Ids> reread(const Ids& now);
    // How many lists were given to write.
    int writes() const { return static_cast<int>(written_.size()); }

private:
    std::optional<Ids> write(Ids list, const Ids& now);

    Ids ours_;
    Ids ranked_;
    Ids before_;
    // The list as the other programs left it, as far as we know: what our
    // next write adds our Id to.
    Ids theirs_;
    // What our last write replaced, as far as we know: the last list another
    // program saved before it, or `theirs_` when none did.
    Ids replaced_;
    // The list as we last read it.
    Ids judged_;
    // Every list we wrote, the last one last.
    std::vector<Ids> written_;
    bool announced_ = false;
};

}  // namespace quillmere
