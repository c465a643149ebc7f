/*
 * The answerer is one process-wide pointer that is not owned here; Install swaps it and returns
 * the previous one.
 */
#include "platform/gui/DialogAnswerer.h"

#include <utility>

namespace ostrel {

namespace {

DialogAnswerer* installed = nullptr;

}  // namespace

DialogAnswerer* DialogAnswerer::Installed()
{
    return installed;
}

DialogAnswerer* DialogAnswerer::Install(DialogAnswerer* answerer)
{
    return std::exchange(installed, answerer);
}

}  // namespace ostrel
