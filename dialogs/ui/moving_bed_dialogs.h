// Fills the session windows' hooks of the moving-bed tests: the loop test, the SMBA
// criteria and test on a live session, and the results of a loop or SMBA file just
// opened (the SMBA analysis). Called once from the program's frame-ready hook.
#pragma once

namespace tessaro {

class Application;

void InstallMovingBedDialogs(Application& app);

}  // namespace tessaro
