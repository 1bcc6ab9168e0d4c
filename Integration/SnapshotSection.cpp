/*
 * Builds the default section set by filtering the full list, so a section added there is included
 * unless it is excluded here.
 */
#include "Integration/SnapshotSection.h"

namespace quillmere {

const SnapshotSectionSet& standardSnapshotSections() {
    static const SnapshotSectionSet standard = [] {
        SnapshotSectionSet sections;
        for (auto section : allSnapshotSections) {
            if (section != SnapshotSection::processes) {
                sections.insert(section);
            }
        }
        return sections;
    }();
    return standard;
}

}  // namespace quillmere
