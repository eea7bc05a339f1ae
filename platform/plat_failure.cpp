#include "platform/plat_failure.h"

#include <cstdio>

// Long enough for a library's error text; a longer one is cut.
static char sText[512];

void plat_failure_note(const char* part, const char* detail)
{
    std::snprintf(sText, sizeof sText, "%s: %s", part, detail && *detail ? detail : "failed");
}

const char* plat_failure_text()
{
    return sText;
}

void plat_failure_clear()
{
    sText[0] = '\0';
}
