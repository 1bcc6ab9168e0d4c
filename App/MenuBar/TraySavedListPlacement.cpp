#include "App/MenuBar/TraySavedListPlacement.h"

#include <algorithm>
#include <utility>

#include "App/MenuBar/TraySavedList.h"

namespace quillmere {

namespace {

using Ids = TraySavedListPlacement::Ids;

bool holds(const Ids& ids, const std::string& one) {
    return std::find(ids.begin(), ids.end(), one) != ids.end();
}

// `now` without what our write of `written` did to `replaced`, the list it
// took the place of: an Id our write removed and `now` lacks goes back after
// the nearest Id before it in `replaced` that is there (else first), an Id
// our write brought back goes again. Our own Ids (`ours`) stay where they
// are, and `now` keeps its order.
Ids withoutOurWrite(const Ids& replaced, const Ids& written, const Ids& now, const Ids& ours) {
    Ids result;
    for (const std::string& one : now) {
        const bool broughtBack = !holds(ours, one) && holds(written, one) && !holds(replaced, one);
        if (!broughtBack) {
            result.push_back(one);
        }
    }
    for (auto one = replaced.begin(); one != replaced.end(); ++one) {
        if (holds(written, *one) || holds(result, *one)) {
            continue;
        }
        auto at = result.begin();
        for (auto before = std::make_reverse_iterator(one); before != replaced.rend(); ++before) {
            const auto found = std::find(result.begin(), result.end(), *before);
            if (found != result.end()) {
                at = found + 1;
                break;
            }
        }
        result.insert(at, *one);
    }
    return result;
}

}  // namespace

TraySavedListPlacement::TraySavedListPlacement(Ids ours, Ids ranked, Ids before)
    : ours_(std::move(ours)), ranked_(std::move(ranked)), before_(std::move(before)) {
    // Placed left to right: each goes beside the one of ours before it.
    std::stable_sort(ours_.begin(), ours_.end(),
                     [this](const std::string& a, const std::string& b) {
                         return std::find(ranked_.begin(), ranked_.end(), a) <
                                std::find(ranked_.begin(), ranked_.end(), b);
                     });
}

std::optional<Ids> TraySavedListPlacement::read(const Ids& list) {
    theirs_ = list;
    replaced_ = list;
    judged_ = list;
    return write(list, list);
}

void TraySavedListPlacement::heard(const Ids& list) {
    if (written_.empty()) {
        return;  // what the first reading holds, or a change it was taken before
    }
    if (list == written_.back()) {
        announced_ = true;
        return;
    }
    if (std::find(written_.begin(), written_.end(), list) != written_.end()) {
        return;  // an earlier write of ours, announced late
    }
    if (announced_) {
        return;  // a change after our write: the next reading holds it
    }
    // Another program's save before our write. One with the content we last
    // read is the save that reading showed, whose announcement came late: we
    // have judged it already.
    replaced_ = list == judged_ ? theirs_ : list;
}

std::optional<Ids> TraySavedListPlacement::reread(const Ids& now) {
    if (written_.empty()) {
        return read(now);
    }
    const Ids& written = written_.back();
    // Our write stands: the list should be what it replaced. Else another
    // program wrote after it: its list, less what our write did.
    theirs_ = now == written ? replaced_ : withoutOurWrite(replaced_, written, now, ours_);
    replaced_ = theirs_;
    judged_ = now;
    return write(theirs_, now);
}

std::optional<Ids> TraySavedListPlacement::write(Ids list, const Ids& now) {
    // Those `before` held first, each where it stood there, left to right;
    // then the others, each at its place among ours.
    for (const std::string& id : before_) {
        if (holds(ours_, id) && !holds(list, id)) {
            list = withItemRestored(list, before_, ranked_, id);
        }
    }
    for (const std::string& id : ours_) {
        if (auto placed = withItemPlaced(list, ranked_, id)) {
            list = std::move(*placed);
        }
    }
    if (list == now) {
        return std::nullopt;
    }
    written_.push_back(list);
    announced_ = false;
    return list;
}

}  // namespace quillmere
