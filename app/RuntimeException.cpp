/*
 * Builds the exception with a call stack, either captured here without the constructor's own frame
 * or taken as the caller captured it.
 */
#include "app/RuntimeException.h"

#include "app/CallStack.h"

#include <utility>

namespace ostrel {

namespace {
// The constructor's own frame.
constexpr int ConstructorFrames = 1;
}  // namespace

RuntimeException::RuntimeException(const std::string& message)
    : std::runtime_error(message)
    , stack_(CallStack::Capture(ConstructorFrames))
{
}

RuntimeException::RuntimeException(const std::string& message, std::vector<std::string> stack)
    : std::runtime_error(message)
    , stack_(std::move(stack))
{
}

}  // namespace ostrel
