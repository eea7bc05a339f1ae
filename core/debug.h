#pragma once
// Diagnostics: trace lines to the debugger channel and the debug log file.
#include "platform/plat_types.h"

// Formats a line and sends it with a newline to the debugger channel. A
// format longer than 1023 characters prints nothing.
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Truncates the debug log and writes its first lines (the tile-pack loader
// starts it): its name, then the video driver. The log is written through
// the platform's writer, here and by every append: a pipe, device or a link
// the writer does not follow at its path is left alone, and why is said on
// standard error, once a run; so is a line not written, before the start as
// after it (a full disk, a log the writer may not append to).
void debug_log_start();
// As a fresh run: the log's next failure is said again (tests).
void debug_log_forget_failure();
// Prints to standard output, flushed, and appends to the debug log; EOF
// when the opened log did not take the line, else 0 (also when it could not
// be opened).
int debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs the video driver in use: whether anything of the game can be seen
// depends on it.
void debug_log_video_driver();
// A line that the player should see even without a debugger: to standard
// error and appended to the debug log, with a newline added. Its text is cut
// at kDebugWarningMax bytes.
constexpr u32 kDebugWarningMax = 1022;
void debug_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Path of the debug log: "wendmoor_dbg.txt" in $OSTREVANE_LOG_DIR, else in
// the current directory.
const char* debug_log_path();

// Description of a display result code; this build has none.
const char* debug_error_text(u32 code);
