// The re-reads chordlet is asked for from outside (an edit of the profile, a
// hang-up, `systemctl reload`) take the profile only when chordlet's own
// loaders accept every entry of it. A profile they refuse is not taken: the
// running configuration stays in force, and the problems are said once, in
// one box and one line each on standard error.
#pragma once

#include <os2/os2.h>

#include <string>
#include <vector>

// The problems chordlet's loaders find in chordlet.ini in the current
// folder, each as "SECTION/key: caption: text"; empty when it may be taken.
// The running configuration is set aside meanwhile and put back unchanged
// (held modifiers included). A missing profile is a problem: it is not made.
std::vector<std::string> FindProfileProblems();

// True when the profile may be taken; otherwise reports the problems.
bool ProfileFitForReread();
