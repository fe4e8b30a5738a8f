// A start without a usable profile: chordlet.ini missing in the current
// folder, or holding neither PLUGINS nor KEYS (an empty file, say). The
// window system's profile calls make a missing profile when they open it;
// a start that fails must not leave that empty file behind, where it would
// look like the user's own to chordlet-prepare.
#pragma once

// True when chordlet.ini exists in the current folder.
bool ProfileExists();
// True when it exists and has a PLUGINS or a KEYS section.
bool ProfileUsable();
// One line on standard error naming the folder, chordlet-prepare and
// chordlet.ini(5).
void SayNoUsableProfile();
// After a failed start: removes chordlet.ini when the start made it (it did
// not exist before) and it holds no configuration.
void RemoveProfileMadeByStart(bool existedBefore);
