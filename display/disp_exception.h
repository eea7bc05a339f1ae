#pragma once
// The display layer's failures. Enumeration and opening catch them as
// dulvo_exception and go on with the next candidate.
#include "platform/plat_types.h"

#include <string>

class dulvo_exception {
public:
    explicit dulvo_exception(std::string text) : text_(std::move(text)) {}
    virtual ~dulvo_exception() = default;
    virtual std::string message() const { return text_; }

protected:
    std::string text_;
};

// A failure with no result code: a missing library, a failed allocation, no
// usable texture format.
class display_exception : public dulvo_exception {
public:
    using dulvo_exception::dulvo_exception;
};

// The message is the text, then the result's description in parentheses.
class ddraw_exception : public display_exception {
public:
    ddraw_exception(std::string text, u32 result) : display_exception(std::move(text)), result_(result) {}
    std::string message() const override;
    u32 result() const { return result_; }

private:
    u32 result_;
};

class d3d_exception : public display_exception {
public:
    d3d_exception(std::string text, u32 result) : display_exception(std::move(text)), result_(result) {}
    std::string message() const override;
    u32 result() const { return result_; }

private:
    u32 result_;
};
