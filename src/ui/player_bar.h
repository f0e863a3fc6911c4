#pragma once
// What the player bar decides alone, for tests.

namespace vorna::ui {

// Which of the hidden theme's eight runner frames shows at a UI time: 12 a second while playing,
// the first one otherwise or under reduced motion.
int runner_frame(double ui_time, bool playing, bool reduced);

} // namespace vorna::ui
