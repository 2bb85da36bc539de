// The preview's nudge: `vkmag-tool preview` rebuilds the magazine when its source changes and
// sends the reader SIGUSR1; the reader takes the request at its next main-loop pass.
#pragma once

// Beside the magazine's data/: empty when the last rebuild succeeded, else the line that says
// why it failed (UTF-8), which the reader shows with its title while it keeps the last good
// version on screen.
inline constexpr char kPreviewStatusFile[] = "preview-status.txt";

// From now on SIGUSR1 asks for a reload instead of ending the process.
void ListenForReload();
// Whether a reload was asked for since the last call (and forgets it).
bool ReloadAsked();
