/*
 * Prints the broken rule and the judged step's description, or "?" without one, then aborts.
 */
#include "fuzz/Judge.h"

#include <cstdio>
#include <cstdlib>

namespace ostrel::fuzz {

void Judge::Broken(const std::string& rule) const
{
    std::fprintf(stderr, "\n*** Ostrel fuzz: rule broken: %s\n    at %s\n", rule.c_str(),
                 describe_ ? describe_().c_str() : "?");
    std::abort();
}

}  // namespace ostrel::fuzz
