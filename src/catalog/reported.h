#pragma once
// A step of a user's action in a catalogue window: an error ends it and is shown with its message, as
// the general error handler shows one, and the window stays as it was.

#include "core/prompt.h"

#include <exception>

template <typename Step> bool runReported(Prompt &prompt, Step &&step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        prompt.error(QString::fromUtf8(e.what()));
    }
    return false;
}
