// Scripted runs through Driver, one step a line:
//   scene NAME | tap PATH | back | advance SECONDS | screenshot FILE
//   open TEMPLATE (a dialog by its template name, at the top of the tree, as an opener would)
//   drag PATH DX DY (world units, y up) | wheel PATH NOTCHES (positive: towards the start)
//   wait-until PATH visible|hidden|text=...      (up to 10 s of engine time)
//   expect PATH text=...|sprite=...|visible|hidden
// A PATH holding spaces is written in double quotes: tap "game/content/board/4 9".
// A relative screenshot FILE is written under the output folder the caller names (the build
// folder for the game), never into the folder the run was started from.
// "#" starts a comment line. Each step is printed before it runs; the first failing step
// stops the run with its line number and reason on the error stream.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "engine/driver.h"

namespace xq {

// 0 when every step passed, 1 on the first failure (a bad line counts as a failure).
int runScript(Driver& driver, std::istream& script, const std::string& name,
              const std::filesystem::path& outputDir, std::ostream& out, std::ostream& err);

}  // namespace xq
