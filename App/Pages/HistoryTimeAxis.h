#pragma once

#include <functional>
#include <vector>

namespace quillmere {

// The labelled times under the History charts: about five, on whole steps of
// the local clock (every 4 hours of a day fall on 00:00, 04:00, ... local
// time), whatever the time zone's offset on the day shown.
namespace HistoryTimeAxis {

// Seconds east of UTC in effect at an instant (wall seconds).
using UTCOffset = std::function<long(double wallSeconds)>;

// The local time zone's offset at an instant, summer time included.
long localUTCOffset(double wallSeconds);

// The step between labels for a domain `span` seconds long: the first of
// 1, 2, 5, 10, 15, 30 minutes, 1, 2, 3, 4 hours that gives at most six
// labels, else 6 hours.
double step(double span);

// The label times in [start, end], ascending: those whose local time is a
// whole multiple of the step, each aligned with the offset in effect at that
// time (a change to or from summer time inside the domain keeps the labels
// on the local clock's steps). A domain of no length counts as one second.
std::vector<double> ticks(double start, double end, const UTCOffset& offset = localUTCOffset);

}  // namespace HistoryTimeAxis

}  // namespace quillmere
