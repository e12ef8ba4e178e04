#pragma once

class claProject;

// A document as the document window takes it, opened from its file or made from a design: every
// frame its content overflows is raised to hold it, and what lies below moves clear, with the code
// a build fits its frames with (claItemGrowth::FitAll), so that the editor shows, and a save
// keeps, the page a build writes. A project saved elsewhere (another machine's fonts lay its texts
// out taller, a design's labels were renewed in this language, a script wrote it) is corrected here
// once, instead of drawing its text grown over the items below it until the next edit.
namespace claFitFrames {

// Fits the frames of `project` in no undo step, with base values; the texts are measured on every
// processor first, and the runs built only to be measured are let go again, as a build lets go of
// its own. Main thread; answers how many items grew. A correction marks the document changed
// through its editor (claPageItem::GrowToContent), as a build's does.
int Opened(claProject& project);

}  // namespace claFitFrames
