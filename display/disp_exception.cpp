/*
 * Builds the messages of the two result-carrying display exceptions: the stored text, then the
 * result code's description in parentheses.
 */
#include "display/disp_exception.h"

#include "core/debug.h"

static std::string with_result(const std::string& text, u32 result)
{
    return text + "(" + debug_error_text(result) + ")";
}

std::string ddraw_exception::message() const
{
    return with_result(text_, result_);
}

std::string d3d_exception::message() const
{
    return with_result(text_, result_);
}
