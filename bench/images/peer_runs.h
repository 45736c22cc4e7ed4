// A same-work peer of the run-length MGB load, written for speed alone.
#pragma once

// Loads a run-length MGB picture into the reserved store as load_picture
// does for a well-formed file, byte for byte: the whole file in one read,
// then each kept row decoded straight into its store row. It keeps none of
// the loader's promises for bad files (what a refused or short row leaves
// in the store, where the file is left), so it only bounds what the same
// work can cost. False for a file it cannot read or that is malformed.
bool peer_load_runs(const char* path);

// The part of that work before any decoding: the whole file in one read
// and every row's length walked, each row found from the one before.
// False as for peer_load_runs.
bool peer_walk_runs(const char* path);
