#include "core/debug.h"

#include "platform/plat_debug.h"
#include "platform/plat_files.h"
#include "platform/plat_window.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static constexpr std::size_t kMaxFormat = 1023;
// 1024 characters, the newline and the terminator.
static char sPrintLine[1024 + 2];
static char sLogLine[1024];
// The log's failure is said once a run, before its start as after it: the
// log restarts at every load of the map select.
static bool sLogFailureSaid;

void debug_print(const char* format, ...)
{
    if (std::strlen(format) > kMaxFormat)
        return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(sPrintLine, sizeof sPrintLine - 1, format, args);
    va_end(args);
    std::size_t len = n < 0 ? 0 : std::strlen(sPrintLine);
    sPrintLine[len] = '\n';
    sPrintLine[len + 1] = '\0';
    plat_debug_output(sPrintLine);
}

const char* debug_log_path()
{
    static std::string path;
    const char* dir = std::getenv("OSTREVANE_LOG_DIR");
    path = dir && *dir ? std::string(dir) + "/wendmoor_dbg.txt" : std::string("wendmoor_dbg.txt");
    return path.c_str();
}

// The log cannot carry its own failure: it goes to standard error alone.
static void log_failed(const char* reason)
{
    if (!sLogFailureSaid)
        std::fprintf(stderr, "warning: debug log not written to %s: %s\n", debug_log_path(), reason);
    sLogFailureSaid = true;
}

void debug_log_start()
{
    PlatOpenStatus status;
    std::FILE* f = plat_open_write(debug_log_path(), PLAT_WRITE_TRUNCATE, &status);
    if (!f) {
        log_failed(status.reason);
        return;
    }
    if (std::fclose(f) != 0) {
        log_failed(std::strerror(errno));
        return;
    }
    debug_log("Logfile %s started now/today (write this code!)\n", debug_log_path());
    debug_log_video_driver();
}

void debug_log_forget_failure()
{
    sLogFailureSaid = false;
}

void debug_log_video_driver()
{
    debug_log("Video driver: %s\n", plat_video_driver());
}

static int debug_log_append(const char* line)
{
    PlatOpenStatus status;
    std::FILE* f = plat_open_write(debug_log_path(), PLAT_WRITE_APPEND, &status);
    if (!f) {
        log_failed(status.reason);
        return 0;
    }
    // A full disk shows at the flush, when the line leaves the buffer.
    bool written = std::fputs(line, f) >= 0 && std::fflush(f) == 0;
    int err = errno;
    if (std::fclose(f) != 0 && written) {
        written = false;
        err = errno;
    }
    if (written)
        return 0;
    log_failed(std::strerror(err ? err : EIO));
    return EOF;
}

int debug_log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(sLogLine, sizeof sLogLine, format, args);
    va_end(args);
    // Each line reaches standard output at once, whatever it is (a pipe, a
    // file): a crash then loses none of what was logged before it.
    std::fputs(sLogLine, stdout);
    std::fflush(stdout);
    return debug_log_append(sLogLine);
}

void debug_warning(const char* format, ...)
{
    // The text, the newline and the terminator.
    static char line[kDebugWarningMax + 2];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    std::size_t len = n < 0 ? 0 : std::strlen(line);
    line[len] = '\n';
    line[len + 1] = '\0';
    std::fputs(line, stderr);
    debug_log_append(line);
}

const char* debug_error_text(u32)
{
    return "";
}
