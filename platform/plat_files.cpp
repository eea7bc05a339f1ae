#include "platform/plat_files.h"

#include <sys/stat.h>

i64 plat_stream_size(std::FILE* stream)
{
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<i64>(st.st_size);
}
