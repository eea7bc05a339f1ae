#pragma once
// Why the platform layer's last failing call failed, in the words of the
// device or library that refused: "SDL video: x11 not available". The
// program shows it beside its own message when start-up fails; without it
// a user learns only that something failed.

// Records the cause of a failure as "PART: DETAIL" ("PART: failed" when the
// detail is empty); a later failure replaces it.
void plat_failure_note(const char* part, const char* detail);
// The last cause recorded, "" when none since the last clear.
const char* plat_failure_text();
void plat_failure_clear();
