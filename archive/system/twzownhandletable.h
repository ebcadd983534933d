#pragma once

#include <initializer_list>

// Gives the calling thread a table of open handles of its own, holding only
// the standard three and Keep (handle numbers, -1 ignored). Its calls then
// look handles up without the reference counting and the lock a table shared
// between threads needs, and it holds none of the other threads' files (a
// lock released elsewhere is not kept by it). Handles it opens after are its
// own; those of other threads opened after are not visible to it.
//
// Only for a thread started for the work and ended with it: a table of its
// own cannot be shared again. False, with nothing changed, where the system
// cannot do it; the thread then goes on with the shared table.
bool TwzOwnHandleTable(std::initializer_list<int> Keep);
